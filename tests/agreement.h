#pragma once

// The contract between the checker and the translator, checked on one
// source: the checker reports an error exactly when the translator fails for
// a reason the source holds, with the translator's message, at the line
// where the translator stopped. Used by the property test and the fuzzer.

#include <cstdio>
#include <string>

#include "check/checker.h"
#include "translate/translate_source.h"
#include "syntax/failure.h"
#include "syntax/line_reader.h"
#include "syntax/source_lines.h"

// Translates the file at `path` (its outputs land beside it) and checks it;
// returns what disagrees, or nothing.
inline std::string disagreement(const std::string& path, std::FILE* messages) {
    loaded_source source = load_source(path, true);  // as the translator loads it
    std::string data(source.stream.bytes());
    std::string failure_message;
    bool failed = false;
    diag failure_id = diag::count;
    std::size_t failure_at = translation_failure::nowhere;
    try {
        translate_loaded(source, {path, "cfg/", ""}, messages);
    } catch (const translation_failure& failure) {
        failed = true;
        failure_message = message_of(failure);
        failure_id = failure.id;
        failure_at = failure.at;
    }
    // Failures of the file system are no fault of the source.
    if (failure_id == diag::write_error) return "";
    line_index lines = index_lines(data);
    std::size_t stop_line = current_line(lines, source.stream);
    // A refused line carries where it starts.
    if (failed && failure_at != translation_failure::nowhere && failure_id != diag::unterminated_block &&
        line_at(lines, failure_at) != stop_line)
        return "the failure carries line " + std::to_string(line_at(lines, failure_at)) + ", the reader stopped at " +
               std::to_string(stop_line);

    check_result checked = check_source(std::move(load_source(path).stream));
    const diagnostic* error = nullptr;
    int errors = 0;
    for (const diagnostic& d : checked.diagnostics) {
        if (level_of(d) != severity::error) continue;
        if (!error) error = &d;
        ++errors;
    }

    if (!failed) return errors ? "the checker reports an error on a source that translates" : "";
    if (!error) return "the translator fails (" + failure_message + ") and the checker reports no error";
    if (errors != 1) return "more than one error";
    if (failure_message.ends_with('\n')) failure_message.pop_back();
    if (error->id != failure_id || (!failure_message.empty() && error->message != failure_message))
        return "the translator says '" + failure_message + "', the checker '" + error->message + "'";
    std::size_t error_line = error->where.is_somewhere() ? line_at(lines, error->where.from) : 0;
    if (error_line != stop_line)
        return "the translator stops at line " + std::to_string(stop_line) + ", the checker reports line " +
               std::to_string(error_line);
    return "";
}
