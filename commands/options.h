#pragma once

// The command line of blockcfg-check, blockcfg-fmt and blockcfg-lsp, read
// one way: FILE arguments, "-" for standard input, "--" before files that
// begin with "-", options from each program's own table, --help and
// --version answered before anything else, and one form for a usage error.
// (The translator's own command line is three positional arguments and no
// options.)

#include <cstdio>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct option_spec {
    std::string_view name;  // "-w", "--format", or "-W" for the -W family
    // joined: only --name=VALUE; value: that or --name VALUE; optional:
    // --name alone or --name=VALUE
    enum { flag, joined_value, value, optional_value } kind = flag;
};

struct given_option {
    std::string_view name;  // as in the table
    std::string value;      // for -W the rest of the argument (-Wno-x gives "no-x")
    std::string text;       // the argument as given, for messages
};

struct command_line {
    std::vector<given_option> options;  // in the order given
    std::vector<std::string> files;
};

// What a program says of an argument it will not take; it exits with 2.
struct usage_error {
    std::string message;
};

// --help and --version, wherever they stand before "--", are answered on
// `out` as GNU programs do; the result is then the exit status.
std::optional<int> answer_help_or_version(const std::vector<std::string>& args, const char* usage,
                                          const char* version_line, std::FILE* out);

// Sorts the arguments into options of `table` and files; throws
// usage_error for an option not in it.
command_line read_command_line(const std::vector<std::string>& args, std::span<const option_spec> table);

// The value of --indent: a number of spaces from 0 to 16, else a usage
// error.
int indent_option(const std::string& value);

// The arguments after the program's name. Where even they do not fit in
// memory, the program ends with "Out of memory" after `prefix` (its name
// and a colon, where its messages carry one) and status 1.
std::vector<std::string> arguments_of(int argc, char** argv, const char* prefix, bool expand_wildcards = false);

// Flushes what the program wrote to `out`. When that, or any write before
// it, failed, says "PROGRAM: cannot write standard output: REASON" on `err`
// and the result is false: output that did not arrive is a failure.
bool finish_standard_output(const char* program, std::FILE* out, std::FILE* err);

// Closes standard output at the end of a program, which may fail where a
// file system reports a write only then; the exit status, 1 after a failure.
int close_standard_output(const char* program, int status);

// "PROGRAM: MESSAGE; try 'PROGRAM --help'" on `err`; the result is 2.
int report_usage_error(const char* program, const usage_error& error, std::FILE* err);

// "PROGRAM: Out of memory" on `err`; the result is 1.
int report_out_of_memory(const char* program, std::FILE* err);

// A program's run as every one of them ends it: --help and --version
// answered first, a usage error said with status 2, running out of memory
// with status 1, and output that did not reach `out` a failure.
template <class Body>
int run_command(const char* program, const std::vector<std::string>& args, const char* usage, const char* version_line,
                std::FILE* out, std::FILE* err, Body body) {
    int status;
    if (auto answered = answer_help_or_version(args, usage, version_line, out)) {
        status = *answered;
    } else {
        try {
            status = body();
        } catch (const usage_error& error) {
            status = report_usage_error(program, error, err);
        } catch (const std::bad_alloc&) {
            status = report_out_of_memory(program, err);
        }
    }
    if (!finish_standard_output(program, out, err) && status == 0) status = 1;
    return status;
}
