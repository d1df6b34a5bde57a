/*
 * Checks scripts and reports what it finds. parse turns the arguments into check_options, and
 * check_all runs check_file on each path, drops the warnings that were turned off, works out the
 * exit status from what is left and then writes the report. The GNU form goes to the error stream
 * file by file; JSON and SARIF go to the output stream as one document over all files, which is
 * why the results are collected first. Usage errors and exhausted memory are caught in
 * run_blockcfg_check.
 */
#include "driver/check_command.h"

#include <new>
#include <set>
#include <string_view>

#include "check/checker.h"
#include "check/report.h"
#include "driver/command_line.h"
#include "check/warnings.h"

namespace {

constexpr const char* usage =
    "Usage: blockcfg-check [OPTIONS] FILE...\n"
    "Checks scripts as blockcfg reads them and reports each mistake at its line.\n"
    "A FILE of - reads standard input.\n"
    "\n"
    "  --format=gnu|json|sarif  diagnostics as file:line:column: lines on standard\n"
    "                           error (the default), or one JSON array or one SARIF\n"
    "                           2.1.0 log on standard output\n"
    "  --color=auto|always|never  colour the GNU form (auto: when standard error is\n"
    "                           a terminal and NO_COLOR is unset)\n"
    "  -Wno-NAME, -WNAME        turn the warning NAME off or on again\n"
    "  -Werror                  make warnings fail the check\n"
    "  --help, --version\n"
    "\n"
    "Columns count bytes from 1. Exit status: 0 without errors, 1 with errors (or\n"
    "warnings under -Werror), 2 for a usage error. See blockcfg-check(1) for every\n"
    "diagnostic.\n";

enum class output_format { gnu, json, sarif };

struct check_options {
    output_format format = output_format::gnu;
    std::string color = "auto";
    bool warnings_are_errors = false;
    // Names of warnings turned off. std::less<> allows a lookup by other string types without
    // building a std::string.
    std::set<std::string, std::less<>> disabled;
    std::vector<std::string> files;
};

struct usage_error {
    std::string message;
};

// Names of errors are refused as well as unknown ones, so an error cannot be turned off by
// -Wno-NAME.
bool is_warning_name(std::string_view name) {
    const diagnostic_kind* kind = find_kind(name);
    return kind && kind->is_warning;
}

check_options parse(const std::vector<std::string>& args) {
    check_options options;
    bool only_files = false;
    for (const std::string& arg : args) {
        std::string_view a = arg;
        if (only_files || a == "-" || !a.starts_with("-")) {
            options.files.push_back(arg);
        } else if (a == "--") {
            only_files = true;
        } else if (a == "--format=gnu") {
            options.format = output_format::gnu;
        } else if (a == "--format=json") {
            options.format = output_format::json;
        } else if (a == "--format=sarif") {
            options.format = output_format::sarif;
        } else if (a == "--color=auto" || a == "--color=always" || a == "--color=never") {
            // "--color=" has 8 characters, so --color=never leaves "never".
            options.color = arg.substr(8);
        } else if (a == "-Werror") {
            // Tested before the -W branches, where it would be looked up as a warning called
            // "error".
            options.warnings_are_errors = true;
        } else if (a.starts_with("-Wno-") && is_warning_name(a.substr(5))) {
            // The set follows the order of the arguments: -Wno-x -Wx leaves x on, and -Wx -Wno-x
            // leaves it off. A name that is no warning falls through to the error for unknown
            // warnings below.
            options.disabled.insert(arg.substr(5));
        } else if (a.starts_with("-W") && is_warning_name(a.substr(2))) {
            options.disabled.erase(arg.substr(2));
        } else if (a.starts_with("-W")) {
            throw usage_error{"unknown warning '" + arg + "'"};
        } else {
            throw usage_error{"unknown option '" + arg + "'"};
        }
    }
    if (options.files.empty()) throw usage_error{"no input files"};
    return options;
}

int check_all(const check_options& options, const check_streams& io) {
    std::vector<checked_file> files;
    bool failed = false;
    for (const std::string& path : options.files) {
        bool from_stdin = path == "-";
        // Standard input is opened by its device path but shown as <stdin> in the reports.
        checked_file file{from_stdin ? "<stdin>" : path, check_file(from_stdin ? "/dev/stdin" : path)};
        // This must come before the status is worked out, so that a warning turned off does not
        // fail the check under -Werror. The test of the level keeps errors in the list.
        std::erase_if(file.result.diagnostics, [&](const diagnostic& d) {
            return d.level == severity::warning && options.disabled.contains(d.name);
        });
        // Under -Werror one remaining diagnostic is enough; without it only an error sets failed,
        // and once set it stays set for later files.
        for (const diagnostic& d : file.result.diagnostics)
            failed = failed || d.level == severity::error || options.warnings_are_errors;
        files.push_back(std::move(file));
    }
    // "always" wins over NO_COLOR and over a stream that is no terminal; those two count only
    // under "auto".
    bool color = options.color == "always" || (options.color == "auto" && io.err_is_terminal && !io.no_color);
    if (options.format == output_format::gnu) {
        for (const checked_file& file : files) report_gnu(io.err, file, color);
    } else {
        // A run without diagnostics still writes a report here, so a reader of standard output
        // gets a document either way.
        std::string report = options.format == output_format::json ? report_json(files)
                                                                    : report_sarif(files, BLOCKCFG_VERSION);
        std::fwrite(report.data(), 1, report.size(), io.out);
    }
    return failed ? 1 : 0;
}

}  // namespace

int run_blockcfg_check(const std::vector<std::string>& args, const check_streams& io) {
    // Answered before parse, so --help works beside an option that would be refused.
    if (auto status = answer_help_or_version(args, usage, "blockcfg-check " BLOCKCFG_VERSION "\n", io.out)) return *status;
    try {
        return check_all(parse(args), io);
    } catch (const usage_error& error) {
        std::fprintf(io.err, "blockcfg-check: %s; try 'blockcfg-check --help'\n", error.message.c_str());
        return 2;
    } catch (const std::bad_alloc&) {
        std::fputs("blockcfg-check: Out of memory\n", io.err);
        return 1;
    }
}
