/*
 * Turns the arguments into check_options, checks each file in turn, drops the warnings that are
 * turned off, and writes the results in one of three forms. The results are held until the last
 * file is checked, because the JSON and SARIF reports are built from the whole list at once. The
 * exit status comes from what is left after the dropping.
 */
#include "check/command.h"

#include <set>
#include <string_view>

#include "check/checker.h"
#include "check/report.h"
#include "driver/options.h"
#include "version.h"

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
    // Names as the table has them, without the "no-" of the option. The transparent std::less<>
    // lets contains() take a string_view without building a string.
    std::set<std::string, std::less<>> disabled;
    std::vector<std::string> files;
};

// The level is tested as well as the name, so an option that names an error is refused and errors
// can't be turned off.
bool is_warning_name(std::string_view name) {
    const diagnostic_kind* kind = find_kind(name);
    return kind && kind->level == severity::warning;
}

constexpr option_spec options_table[] = {
    {"--format", option_spec::joined_value},
    {"--color", option_spec::joined_value},
    {"-W"},
};

check_options parse(const std::vector<std::string>& args) {
    command_line line = read_command_line(args, options_table);
    check_options options;
    options.files = std::move(line.files);
    // Later options override earlier ones: "-Wno-bare-call -Wbare-call" inserts the name and then
    // erases it, which leaves the warning on.
    for (const given_option& option : line.options) {
        std::string_view value = option.value;
        if (option.name == "--format" && (value == "gnu" || value == "json" || value == "sarif")) {
            options.format = value == "gnu" ? output_format::gnu : value == "json" ? output_format::json : output_format::sarif;
        } else if (option.name == "--color" && (value == "auto" || value == "always" || value == "never")) {
            options.color = value;
        } else if (option.name == "-W" && value == "error") {
            options.warnings_are_errors = true;
        } else if (option.name == "-W" && value.starts_with("no-") && is_warning_name(value.substr(3))) {
            options.disabled.insert(std::string(value.substr(3)));
        } else if (option.name == "-W" && is_warning_name(value)) {
            options.disabled.erase(std::string(value));
        } else if (option.name == "-W") {
            throw usage_error{"unknown warning '" + option.text + "'"};
        } else {
            // A --format or --color whose value is not in its list also ends here, since the
            // branches above test name and value together.
            throw usage_error{"unknown option '" + option.text + "'"};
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
        // Standard input is read through its device path, but reports show it as <stdin>.
        checked_file file{from_stdin ? "<stdin>" : path, check_file(from_stdin ? "/dev/stdin" : path)};
        // This comes before the failure test below, so a disabled warning doesn't fail the check
        // even under -Werror.
        std::erase_if(file.result.diagnostics, [&](const diagnostic& d) {
            return level_of(d) == severity::warning && options.disabled.contains(name_of(d));
        });
        // With -Werror one remaining diagnostic of either level is enough; without it only an
        // error counts. Notes hang inside their diagnostic and play no part.
        for (const diagnostic& d : file.result.diagnostics)
            failed = failed || level_of(d) == severity::error || options.warnings_are_errors;
        files.push_back(std::move(file));
    }
    // "always" wins over NO_COLOR and over a redirected stream; both matter only for "auto".
    bool color = options.color == "always" || (options.color == "auto" && io.err_is_terminal && !io.no_color);
    if (options.format == output_format::gnu) {
        for (const checked_file& file : files) report_gnu(io.err, file, color);
    } else {
        // One call covers all files, so several inputs still give a single document.
        std::string report = options.format == output_format::json ? report_json(files)
                                                                    : report_sarif(files, BLOCKCFG_VERSION);
        std::fwrite(report.data(), 1, report.size(), io.out);
    }
    return failed ? 1 : 0;
}

}  // namespace

int run_blockcfg_check(const std::vector<std::string>& args, const check_streams& io) {
    // parse() runs inside the callback, so its usage_error is thrown while run_command is active.
    return run_command("blockcfg-check", args, usage, "blockcfg-check " BLOCKCFG_VERSION "\n", io.out, io.err,
                       [&] { return check_all(parse(args), io); });
}
