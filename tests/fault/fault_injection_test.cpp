// Fails each call of a run in turn (open, read, write, close, fstat,
// ftruncate, futimens, malloc, mmap), through a preloaded shim, over a few
// sources and folder layouts, and compares every faulted run with the clean run:
// a tolerated fault changes nothing; any other ends the run with status 1
// and one message naming the file, leaves every closed output complete, the
// open ones a prefix of their output, and the rest untouched.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <sstream>

#include <sys/stat.h>

#include "tests/child_run.h"

namespace {

using namespace child_run;

struct fault {
    const char* call;
    const char* mode;  // fail, eintr or short
    int error;
};

std::string fault_name(const fault& f) {
    return std::string(f.call) + "_" + f.mode;
}

void PrintTo(const fault& f, std::ostream* out) { *out << fault_name(f); }

struct source_case {
    const char* name;
    std::string text;
};

// A function whose definitions outgrow the output buffer, so that its file
// is written in several pieces, beside small ones with nested blocks.
std::string functions_source() {
    std::string text = "// three functions\nfunction small\n{\n  say hi\n}\nfunction big\n{\n";
    for (int i = 0; i < 1500; ++i) text += "  say \"line " + std::to_string(i) + "\" costs $5 or 10%\n";
    text += "}\nfunction nested(x)\n{\n  sp_sc_flow_if a\n  {\n    one\n  }\n  else\n  {\n"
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
            if (name != "demo.src") before[name] = shape == layout::empty ? "" : std::string(content.size() + 4000, 'Z');
    write_folder(dir, before);
    if (shape == layout::empty)
        for (const auto& [name, content] : outputs) {
            if (name == "demo.src") continue;
            const timespec old_times[2] = {{946684800, 0}, {946684800, 0}};
            ::utimensat(AT_FDCWD, (dir / name).c_str(), old_times, 0);
        }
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

class fault_injection : public testing::TestWithParam<fault> {
protected:
    fs::path dir = fs::temp_directory_path() /
                   ("blockcfg-fault-" + std::to_string(::getpid()) + "-" + fault_name(GetParam()));
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }
};

const std::vector<std::string> args{"demo.src", "", ""};

// Judges one faulted run against the clean one; returns what is wrong.
std::string judge_run(const outcome& got, const folder& now, const clean_run& clean,
                      const folder& before, bool must_be_tolerated) {
    std::ostringstream wrong;
    if (got.status == clean.result.status && got.messages == clean.result.messages && now == clean.files)
        return "";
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

TEST_P(fault_injection, every_call_fails_in_turn) {
    const fault& f = GetParam();
    fs::create_directories(dir.parent_path());
    fs::path marker_path = dir.string() + ".marker";
    int injected = 0;
    for (const source_case& source : source_cases()) {
        write_folder(dir, {{"demo.src", source.text}});
        clean_run fresh{run(dir, args), read_folder(dir)};
        for (layout shape : layouts) {
            folder before = prepare(dir, source, shape, fresh.files);
            clean_run clean{run(dir, args), read_folder(dir)};
            ASSERT_TRUE(clean.files == fresh.files) << layout_names[static_cast<int>(shape)];
            for (int n = 1; n < 5000; ++n) {
                before = prepare(dir, source, shape, fresh.files);
                int marker = ::open(marker_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
                options how;
                how.environment = {{"LD_PRELOAD", FAULT_SHIM},
                                   {"BLOCKCFG_FAULT_CALL", f.call},
                                   {"BLOCKCFG_FAULT_MODE", f.mode},
                                   {"BLOCKCFG_FAULT_ERRNO", std::to_string(f.error)},
                                   {"BLOCKCFG_FAULT_N", std::to_string(n)}};
                how.marker = marker;
                outcome got = run(dir, args, how);
                bool fired = ::lseek(marker, 0, SEEK_END) > 0;
                ::close(marker);
                // A refused mapping is read instead, and an interrupted or
                // short call is done again.
                bool tolerated = std::string(f.mode) != "fail" || std::string(f.call) == "mmap";
                std::string wrong = judge_run(got, read_folder(dir), clean, before, tolerated);
                EXPECT_EQ(wrong, "") << source.name << ", " << layout_names[static_cast<int>(shape)]
                                     << " layout, call " << n << ": status " << got.status
                                     << ", messages:\n" << got.messages;
                if (!fired || HasFailure()) break;
                ++injected;
            }
        }
    }
    fs::remove(marker_path);
    // The shim must have met the call at least once, or it tested nothing.
    if (std::string(f.call) != "futimens") {
        EXPECT_GT(injected, 0);
    }
}

const fault faults[] = {
    {"open", "fail", EACCES},    {"open", "eintr", 0},      {"read", "fail", EIO},
    {"read", "eintr", 0},        {"read", "short", 0},      {"write", "fail", ENOSPC},
    {"write", "eintr", 0},       {"write", "short", 0},     {"close", "fail", EIO},
    {"close", "eintr", 0},       {"fstat", "fail", EIO},    {"ftruncate", "fail", EIO},
    {"ftruncate", "eintr", 0},   {"futimens", "fail", EPERM}, {"malloc", "fail", ENOMEM},
    {"mmap", "fail", ENODEV},
};

INSTANTIATE_TEST_SUITE_P(calls, fault_injection, testing::ValuesIn(faults),
                         [](const testing::TestParamInfo<fault>& info) { return fault_name(info.param); });

}  // namespace
