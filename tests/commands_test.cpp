// The command lines of blockcfg-check, blockcfg-fmt and blockcfg-lsp, in
// one table for the three: a usage error is one line in the table's words
// and status 2, --help and --version go to standard output, and output
// that does not arrive is a failure said on standard error.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/check_command.h"
#include "commands/fmt_command.h"
#include "commands/lsp_command.h"
#include "tests/test_files.h"
#include "version.h"

namespace {

// Runs the three command-line programs inside the test process and compares their exit status and
// both output streams with tables of expected text. A case names a program by enum value: run()
// turns that into a call of its entry point, and name_of() into the name expected in its messages.
// The first two tests go through run_captured(), which collects the output in a `captured`. The
// last one calls run() directly, because it must supply an output stream that refuses data.
enum class program { check, fmt, lsp };

// The expected messages are built from these strings, so they must match what the programs print
// about themselves. Whatever is neither check nor fmt gets the lsp name.
const char* name_of(program p) {
    return p == program::check ? "blockcfg-check" : p == program::fmt ? "blockcfg-fmt" : "blockcfg-lsp";
}

// Runs the program in-process, standard input empty.
int run(program p, const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    switch (p) {
    case program::check: return run_blockcfg_check(args, {out, err, false, false});
    case program::fmt: {
        // The formatter also takes an input stream. It gets an empty scratch file, closed here
        // once the status is known, while `out` and `err` stay the caller's to close.
        std::FILE* in = scratch_file();
        int status = run_blockcfg_fmt(args, {in, out, err});
        std::fclose(in);
        return status;
    }
    case program::lsp: return run_blockcfg_lsp(args, out, err);
    }
    // Reached only by a value outside the enum; no test expects -1, so it would show up as a
    // failed status.
    return -1;
}

captured run_captured(program p, const std::vector<std::string>& args) {
    return capture([&](std::FILE* out, std::FILE* err) { return run(p, args, out, err); });
}

// `args` leaves out the program name, so an empty list is the program called bare.
struct usage_case {
    program of;
    std::vector<std::string> args;
    std::string message;  // after "PROGRAM: ", before "; try 'PROGRAM --help'"
};

TEST(commands, usage_errors_are_one_line_in_the_tables_words_and_status_2) {
    const usage_case cases[] = {
        {program::check, {}, "no input files"},
        {program::check, {"--frobnicate", "a.src"}, "unknown option '--frobnicate'"},
        {program::check, {"-Wno-such-warning", "a.src"}, "unknown warning '-Wno-such-warning' (--help lists them)"},
        {program::check, {"--format=xml", "a.src"}, "unknown option '--format=xml'"},
        {program::check, {"--diff", "a.src"}, "--diff goes with --fix"},
        {program::check, {"--fix", "-"}, "--fix needs files to rewrite, or --diff"},
        {program::fmt, {"--frobnicate"}, "unknown option '--frobnicate'"},
        {program::fmt, {"--indent", "x"}, "--indent takes a number of spaces from 0 to 16"},
        {program::fmt, {"--indent=99"}, "--indent takes a number of spaces from 0 to 16"},
        {program::fmt, {"-w"}, "-w needs files to rewrite"},
        {program::lsp, {"--frobnicate"}, "unknown option '--frobnicate'"},
        {program::lsp, {"a.src"}, "unexpected argument 'a.src': blockcfg-lsp takes no files"},
        {program::lsp, {"--indent", "17"}, "--indent takes a number of spaces from 0 to 16"},
        // What VS Code's client passes is taken: the error is the next one.
        {program::lsp,
         {"--stdio", "--clientProcessId=4026", "--indent", "17"},
         "--indent takes a number of spaces from 0 to 16"},
    };
    for (const usage_case& c : cases) {
        captured got = run_captured(c.of, c.args);
        std::string name = name_of(c.of);
        EXPECT_EQ(got.status, 2) << name << " " << c.message;
        EXPECT_EQ(got.err, name + ": " + c.message + "; try '" + name + " --help'\n");
        EXPECT_EQ(got.out, "");
    }
}

TEST(commands, help_and_version_go_to_standard_output) {
    const std::pair<program, const char*> cases[] = {
        {program::check, "Usage: blockcfg-check [OPTIONS] FILE...\n"},
        {program::fmt, "Usage: blockcfg-fmt [OPTIONS] [FILE...]\n"},
        {program::lsp, "Usage: blockcfg-lsp [--indent N] [--help] [--version]\n"},
    };
    for (const auto& [of, first_line] : cases) {
        std::string name = name_of(of);
        captured help = run_captured(of, {"--help"});
        EXPECT_EQ(help.status, 0) << name;
        EXPECT_TRUE(help.out.starts_with(first_line)) << help.out;
        EXPECT_EQ(help.err, "");
        captured version = run_captured(of, {"--version", "--frobnicate"});
        EXPECT_EQ(version.status, 0) << name;
        EXPECT_EQ(version.out, name + " " + BLOCKCFG_VERSION + "\n");
    }
}

#ifndef _WIN32
// Output that does not arrive is a failure, said on standard error, so that
// `blockcfg-fmt a > b && mv b a` cannot lose the script.
TEST(commands, a_failed_write_to_standard_output_is_reported) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("blockcfg-commands-" + process_tag());
    std::filesystem::create_directories(dir);
    std::string big;
    for (int i = 0; i < 20000; ++i) big += "function f" + std::to_string(i) + "\n{\nsay hi\n}\n";
    write_bytes(dir / "big.src", big);
    write_bytes(dir / "clash.src", "function a\n{\n  sp_sc_flow_if x\n  {\n  }\n}\nfunction a_1\n{\n}\n");
    std::string clash = (dir / "clash.src").string();
    const std::pair<program, std::vector<std::string>> cases[] = {
        {program::check, {"--format=json", clash}},
        {program::check, {"--format=sarif", clash}},
        {program::check, {"--version"}},
        {program::fmt, {(dir / "big.src").string()}},
        {program::fmt, {"--help"}},
        {program::lsp, {"--version"}},
    };
    for (const auto& [of, args] : cases) {
        std::FILE* full = std::fopen("/dev/full", "w");
        std::FILE* err = scratch_file();
        int status = run(of, args, full, err);
        std::fclose(full);
        std::string name = name_of(of);
        EXPECT_EQ(status, 1) << name << " " << args[0];
        EXPECT_EQ(read_written(err), name + ": cannot write standard output: No space left on device\n")
            << name << " " << args[0];
        std::fclose(err);
    }
    // The checker's report goes to standard error: where it cannot be
    // written the check fails, for a warning as for an error.
    write_bytes(dir / "tab.src", "function f\n{\n\tsp_sc_flow_if a\n}\n");
    for (const std::string& file : {(dir / "tab.src").string(), clash}) {
        std::FILE* out = scratch_file();
        std::FILE* full = std::fopen("/dev/full", "w");
        std::setvbuf(full, nullptr, _IONBF, 0);  // as standard error is
        EXPECT_EQ(run(program::check, {file}, out, full), 1) << file;
        std::fclose(full);
        std::fclose(out);
    }
    std::filesystem::remove_all(dir);
}
#endif

}  // namespace
