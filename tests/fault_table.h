#pragma once

// What a run of the translator with one failing call must leave, whatever
// fails it (a call of the seam in-process, or of the C library under the
// preloaded shim): a tolerated fault changes nothing; any other ends the
// run with status 1 and one message naming the file, leaves every closed
// output complete, the open ones a prefix of their output, and the rest
// untouched. The sources and folder layouts every fault is tried on.

#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_folders.h"

namespace fault_table {

using namespace run_folders;

struct source_case {
    const char* name;
    std::string text;
};

// A function whose definitions outgrow the output buffer, so that its file
// is written in several pieces, beside small ones with nested blocks.
std::string functions_source() {
    std::string text = "// three functions\nfunction small\n{\n  say hi\n}\nfunction big\n{\n";
    for (int i = 0; i < 1500; ++i) text += "  say \"line " + std::to_string(i) + "\" costs $5 or 10%\n";
    text +=
        "}\nfunction nested(x)\n{\n  sp_sc_flow_if a\n  {\n    one\n  }\n  else\n  {\n"
        "    sp_sc_flow_while b\n    {\n      two\n    }\n  }\n}\n";
    return text;
}

std::vector<source_case> source_cases() {
    return {
        {"functions", functions_source()},
        {"stray_line", "function f\n{\n  x\n}\nfunction g\n{\n  y\n}\noops\n"},
        {"no_functions", "// nothing here\n\n"},
    };
}

enum class layout { fresh, longer, empty };
const layout layouts[] = {layout::fresh, layout::longer, layout::empty};
const char* layout_names[] = {"fresh", "longer", "empty"};

// The folder before a run: the source and, but for a fresh folder, a file at
// every output name, longer than the run's output or empty and old.
folder prepare(const fs::path& dir, const source_case& source, layout shape, const folder& outputs) {
    folder before{{"demo.src", source.text}};
    if (shape != layout::fresh)
        for (const auto& [name, content] : outputs)
            if (name != "demo.src")
                before[name] = shape == layout::empty ? "" : std::string(content.size() + 4000, 'Z');
    write_folder(dir, before);
    if (shape == layout::empty)
        for (const auto& [name, content] : outputs)
            if (name != "demo.src")
                fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20));
    return before;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The function files in the order the run writes them: its index names them.
std::vector<std::string> function_files(const std::string& index) {
    std::vector<std::string> names;
    for (std::string line : lines_of(index)) {
        std::size_t open = line.find('"');
        names.push_back(line.substr(open + 1, line.rfind('"') - open - 1));
    }
    return names;
}

struct clean_run {
    outcome result;
    folder files;
};

const std::vector<std::string> args{"demo.src", "", ""};

// Judges one faulted run against the clean one; returns what is wrong.
std::string judge_run(const outcome& got, const folder& now, const clean_run& clean, const folder& before,
                      bool must_be_tolerated) {
    std::ostringstream wrong;
    if (got.status == clean.result.status && got.messages == clean.result.messages && now == clean.files) return "";
    if (must_be_tolerated) return "a tolerated fault changed the run";
    if (got.status != 1) wrong << "status " << got.status << "; ";

    std::vector<std::string> clean_lines = lines_of(clean.result.messages);
    std::vector<std::string> lines = lines_of(got.messages);
    std::size_t progress = 0;
    while (progress < lines.size() && lines[progress].starts_with("Creating '")) ++progress;
    for (std::size_t i = 0; i < progress; ++i)
        if (i >= clean_lines.size() || lines[i] != clean_lines[i]) wrong << "progress differs; ";
    std::vector<std::string> errors(lines.begin() + static_cast<long>(progress), lines.end());
    if (errors.size() == 2 && clean.result.status == 1 && errors[0] == clean_lines.back())
        errors.erase(errors.begin());  // the fault met the clean-up after the source's own error
    std::set<std::string> named;
    if (errors.size() != 1) {
        wrong << "expected one message, got '" << got.messages << "'; ";
    } else if (errors[0].starts_with("File write error: ")) {
        named.insert(errors[0].substr(18));
        if (!clean.files.count(errors[0].substr(18)) || errors[0].ends_with(".src"))
            wrong << "names no output: " << errors[0] << "; ";
    } else if (errors[0] != "File read error: demo.src" && errors[0] != "Out of memory") {
        wrong << "unexpected message: " << errors[0] << "; ";
    }

    for (const auto& [name, content] : now)
        if (!clean.files.count(name)) wrong << "extra file " << name << "; ";
    std::vector<std::string> order{"demo.cfg"};
    for (const std::string& name : function_files(clean.files.at("demo.cfg"))) order.push_back(name);
    bool failed_yet = false;
    for (const std::string& name : order) {
        state s = judge(find(now, name), clean.files.at(name), find(before, name));
        if (s == state::corrupt && !named.count(name)) wrong << name << " is corrupt; ";
        if (name == "demo.cfg") continue;  // open throughout the run
        if (failed_yet && s != state::untouched) wrong << name << " written after the failure; ";
        if (s != state::complete) failed_yet = true;
    }
    return wrong.str();
}

}  // namespace fault_table
