#pragma once

// The contract between the checker and the translator, checked on one
// source: the checker reports an error exactly when the translator fails for
// a reason the source holds, with the translator's message, at the line
// where the translator stopped. Used by the property test and the fuzzer.

#include <cstdio>
#include <string>

#include "check/checker.h"
#include "driver/translate_source.h"
#include "syntax/failure.h"
#include "syntax/line_reader.h"
#include "syntax/source_lines.h"

// Translates the file at `path` (its outputs land beside it) and checks it;
// returns what disagrees, or nothing.
inline std::string disagreement(const std::string& path, std::FILE* messages) {
    source_stream source = load_source(path, true);  // as the translator loads it
    std::string data(source.bytes());
    std::string failure_message;
    bool failed = false;
    try {
        translate_loaded(source, {path, "cfg/", ""}, messages);
    } catch (const translation_failure& failure) {
        failed = true;
        failure_message = failure.message;
    }
    // Failures of the file system are no fault of the source.
    if (failure_message.starts_with("File write error")) return "";
    std::size_t stop_line = current_line(index_lines(data), source);

    check_result checked = check_source(load_source(path));
    const diagnostic* error = nullptr;
    int errors = 0;
    for (const diagnostic& d : checked.diagnostics) {
        if (d.level != severity::error) continue;
        if (!error) error = &d;
        ++errors;
    }

    if (!failed) return errors ? "the checker reports an error on a source that translates" : "";
    if (!error) return "the translator fails (" + failure_message + ") and the checker reports no error";
    if (errors != 1) return "more than one error";
    if (failure_message.ends_with('\n')) failure_message.pop_back();
    if (failure_message.empty() ? error->name != "unterminated-block" : error->message != failure_message)
        return "the translator says '" + failure_message + "', the checker '" + error->message + "'";
    if (error->where.line != stop_line)
        return "the translator stops at line " + std::to_string(stop_line) + ", the checker reports line " +
               std::to_string(error->where.line);
    return "";
}
