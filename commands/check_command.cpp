/*
 * Carries a run from its arguments to its exit status. The arguments become options, and the flags
 * of every script are settled before the first script is opened. Each script is then read and
 * checked, or fixed and checked again, and a file met twice is dropped. Those left are checked
 * against each other, lose the warnings their flags turn off, and are reported in one form.
 * `failed` gathers errors, failing warnings and files that could not be read or written along the
 * way, and becomes status 1.
 */
#include "commands/check_command.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>
#include <utility>

#include "check/checker.h"
#include "check/fix_engine.h"
#include "check/report.h"
#include "check/script_set.h"
#include "check/settings_files.h"
#include "check/warning_flags.h"
#include "commands/options.h"
#include "commands/diff.h"
#include "commands/reference.h"
#include "platform/platform.h"
#include "syntax/source.h"
#include "version.h"

namespace {

constexpr const char* usage =
    "Usage: blockcfg-check [OPTIONS] FILE...\n"
    "Checks scripts as blockcfg reads them and reports each mistake at its line.\n"
    "A FILE of - reads standard input.\n"
    "\n"
    "  --format=FORM            gnu: file:line:column: lines on standard error (the\n"
    "                           default); json, sarif (2.1.0), github (workflow\n"
    "                           commands), gitlab (Code Quality) or checkstyle (XML)\n"
    "                           on standard output\n"
    "  --color=auto|always|never  colour the GNU form (auto: when standard error is\n"
    "                           a terminal and NO_COLOR is unset)\n"
    "  -Wno-NAME, -WNAME        turn the warning NAME off or on again\n"
    "  -Werror                  make warnings fail the check\n"
    "  -Werror=NAME, -Wno-error=NAME  make the warning NAME fail the check, or\n"
    "                           not even under -Werror\n"
    "  --fix[=suggested]        apply every certain fix (=suggested: the likely ones\n"
    "                           too, and say how many), rewriting each file whole,\n"
    "                           and report what remains\n"
    "  --diff                   with --fix, print the fixes as a unified diff on\n"
    "                           standard output and change no file\n"
    "  --no-config              read no .blockcfg.toml (which sets -W flags for the\n"
    "                           scripts below its folder; the command line wins)\n"
    "  --help, --version\n"
    "\n"
    "Scripts checked together are also checked against each other. Columns count\n"
    "bytes from 1. Exit status: 0 without errors, 1 with errors (or warnings under\n"
    "-Werror), 2 for a usage error. See blockcfg-check(1) for every diagnostic.\n";

// The usage, then the names the -W options take, from the table: written
// once to count its bytes and once into them, when the program is built,
// so that --help needs no memory at run time.
template <class Put>
constexpr void write_help(Put put) {
    for (const char* c = usage; *c; ++c) put(*c);
    auto put_text = [&](std::string_view text) {
        for (char c : text) put(c);
    };
    put_text("\nWarnings, each on unless -Wno-NAME turns it off:\n");
    // `line` counts the bytes on the line so far, starting with its one blank. A name costs its
    // length and a blank before it: at 70, a name of 8 bytes gives 79 and stays, one of 9 gives 80
    // and goes to a new line.
    std::size_t line = 1;
    put(' ');
    for (const diagnostic_kind* kind = begin_kinds(); kind != end_kinds(); ++kind) {
        // Warnings not marked `checked` are left out of the list, though is_warning_name, which
        // looks only at the level, takes them in a flag.
        if (kind->level != severity::warning || !kind->checked) continue;
        if (line + kind->name.size() + 1 > 79) {
            put_text("\n ");
            line = 1;
        }
        put(' ');
        put_text(kind->name);
        line += kind->name.size() + 1;
    }
    put('\n');
}

consteval std::size_t help_size() {
    std::size_t size = 0;
    write_help([&](char) { ++size; });
    return size;
}

// The array has one byte more than help_size counted and starts as zeros. The fill never reaches
// that last byte, so the text ends in a zero byte and help.data() can be passed on as a C string.
consteval std::array<char, help_size() + 1> help_chars() {
    std::array<char, help_size() + 1> text{};
    std::size_t at = 0;
    write_help([&](char c) { text[at++] = c; });
    return text;
}

constexpr std::array help = help_chars();

enum class output_format { gnu, json, sarif, github, gitlab, checkstyle };

constexpr std::pair<std::string_view, output_format> formats[] = {
    {"gnu", output_format::gnu},       {"json", output_format::json},     {"sarif", output_format::sarif},
    {"github", output_format::github}, {"gitlab", output_format::gitlab}, {"checkstyle", output_format::checkstyle},
};

// The defaults are what a run with nothing but file names uses. `color` can stay a string because
// parse lets only three words into it.
struct check_options {
    output_format format = output_format::gnu;
    std::string color = "auto";
    std::vector<std::string> warnings;  // the -W flags without their "-W", in order
    bool settings = true;               // read .blockcfg.toml (--no-config: not)
    bool fix = false;
    applicability fixes = applicability::certain;  // the kinds --fix applies
    bool diff = false;
    std::vector<std::string> files;
};

// An option needs a row here and a branch in parse: with the row alone it ends in parse's last
// `else`, as an unknown option.
constexpr option_spec options_table[] = {
    {"--format", option_spec::joined_value},
    {"--color", option_spec::joined_value},
    {"-W"},
    {"--fix", option_spec::optional_value},
    {"--diff"},
    {"--no-config"},
};

// Options are taken in the order given: a later --format, --color or --fix replaces an earlier
// one, while -W flags pile up. Throws usage_error at the first mistake, before any script is
// opened.
check_options parse(const std::vector<std::string>& args) {
    command_line line = read_command_line(args, options_table);
    check_options options;
    options.files = std::move(line.files);
    for (const given_option& option : line.options) {
        std::string_view value = option.value;
        // Searched for with every option's value, but used only by --format. A form not in the
        // table fails that branch and falls through to the unknown option at the end.
        auto form =
            std::find_if(std::begin(formats), std::end(formats), [&](const auto& f) { return f.first == value; });
        if (option.name == "--format" && form != std::end(formats)) {
            options.format = form->second;
        } else if (option.name == "--color" && (value == "auto" || value == "always" || value == "never")) {
            options.color = value;
        } else if (option.name == "--fix" && (value.empty() || value == "certain" || value == "suggested")) {
            // Both fields are set each time, so "--fix=suggested --fix" ends with the certain
            // fixes only.
            options.fix = true;
            options.fixes = value == "suggested" ? applicability::suggested : applicability::certain;
        } else if (option.name == "--fix") {
            throw usage_error{format_message<diag::usage_fix_kind>(value)};
        } else if (option.name == "--diff") {
            options.diff = true;
        } else if (option.name == "-W" && is_warning_flag(value)) {
            // is_warning_flag has already tried the flag on an empty warning_flags, which is why
            // flags_of_files can apply it later without looking at the result.
            options.warnings.emplace_back(value);
        } else if (option.name == "--no-config") {
            options.settings = false;
        } else if (option.name == "-W") {
            throw usage_error{format_message<diag::usage_unknown_warning>(option.text)};
        } else {
            throw usage_error{format_message<diag::usage_unknown_option>(option.text)};
        }
    }
    // These rules concern the options together, so they wait for the end of the loop: --diff may
    // stand before --fix or after it.
    if (options.files.empty()) throw usage_error{format_message<diag::usage_no_files>()};
    if (options.diff && !options.fix) throw usage_error{format_message<diag::usage_diff_without_fix>()};
    // Standard input has no file to put the fixed text into. With --diff nothing is written back,
    // so "-" is allowed there.
    if (options.fix && !options.diff)
        for (const std::string& file : options.files)
            if (file == "-") throw usage_error{format_message<diag::usage_fix_without_files>()};
    return options;
}

// Fixes one file and checks what is left. A file that cannot be read, or
// is no regular file, is named with why and fails the run, as one that
// cannot be written does: nothing was fixed there.
check_result fix_file(const check_options& options, const warning_flags& flags, const std::string& path,
                      const check_streams& io, bool& failed) {
    bool from_stdin = path == "-";
    std::string bytes, reason;
    platform::file_stamp stamp;
    // Only read_file_to_rewrite is given the lock; with --diff, or from standard input, nothing
    // will be replaced and it goes unused.
    platform::file_lock lock;  // held until the file is replaced, or left as it is
    if (from_stdin && !platform::read_whole_stream(stdin, bytes)) return unreadable("/dev/stdin");
    if (!from_stdin && (options.diff ? !platform::read_whole_file(path, bytes, stamp, reason)
                                     : !platform::read_file_to_rewrite(path, bytes, stamp, lock, reason))) {
        write_message<diag::cannot_read>(io.err, "blockcfg-check: ", path, reason);
        failed = true;
        return {};
    }
    // The file is checked first from the bytes read, without a copy; one
    // with nothing to fix is then done, at the cost of a plain check.
    std::string_view checked_as = from_stdin ? std::string_view() : std::string_view(path);
    // Decides who keeps the text. If true, `bytes` is moved into the check and `first.data` is the
    // whole file; if not, `bytes` stays here, because the part after the stop byte must still be
    // there when the file is written again.
    bool whole = input_end(bytes) == bytes.size();  // no stop byte, after which bytes are kept but not read
    check_result first = whole ? check_source(source_owning(std::move(bytes)), static_cast<std::size_t>(-1), checked_as)
                               : check_source(source_from_text(bytes), static_cast<std::size_t>(-1), checked_as);
    // The check was given bytes rather than a file, so the identity is added by hand; check_all
    // needs it to recognize a file named twice.
    first.identity = stamp.identity;
    // Fixes of warnings turned off, or of a kind --fix was not asked to apply, do not count. A
    // file left with none returns here and is not rewritten.
    if (!has_fixes(first, flags.disabled, options.fixes)) return first;
    // Has to come before the next statement, which moves `first` away. The original is needed
    // later for the diff, for replace_file and for the check after a failed write.
    std::string original = whole ? first.data : std::move(bytes);
    fixed_source fixed = fix_source(original, std::move(first), flags.disabled, checked_as, options.fixes);
    fixed.result.identity = stamp.identity;
    if (fixed.suggested > 0)
        write_message<diag::suggested_fixes_applied>(io.err, "blockcfg-check: ", from_stdin ? "<stdin>" : path,
                                                     fixed.suggested, fixed.suggested > 1);
    if (fixed.fixes > 0) {
        // Without --diff, parse has refused "-", so replace_file gets the path of a file.
        if (options.diff) {
            print_diff(io.out, from_stdin ? "<stdin>" : path, original, fixed.text, diff_of::fixes);
        } else if (!platform::replace_file(path, fixed.text, original, stamp, reason)) {
            write_message<diag::cannot_write>(io.err, "blockcfg-check: ", path, !reason.empty(), reason);
            failed = true;
            // The fixes did not reach the file, so the report must be about the old text and not
            // about `fixed.result`. It is checked anew because `first` was given to fix_source.
            check_result unchanged = check_source(source_from_text(original), static_cast<std::size_t>(-1), path);
            unchanged.identity = stamp.identity;
            return unchanged;
        }
    }
    // With --diff too, this is what would remain after the fixes, not what the unchanged file
    // holds. A member is not moved by a plain return, hence the std::move.
    return std::move(fixed.result);
}

// "2 warnings and 1 error", as compilers end.
void print_count(std::FILE* err, const std::vector<checked_file>& files) {
    // Called once check_all has erased the warnings turned off, so the numbers agree with the
    // diagnostics listed above them. Whatever is not an error counts as a warning.
    std::size_t warnings = 0, errors = 0;
    for (const checked_file& file : files)
        for (const diagnostic& d : file.result.diagnostics) (level_of(d) == severity::error ? errors : warnings) += 1;
    if (warnings + errors == 0) return;
    auto counted = [](std::size_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); };
    std::string line = warnings ? counted(warnings, "warning") : "";
    if (errors) line += (warnings ? " and " : "") + counted(errors, "error");
    std::fprintf(err, "%s\n", line.c_str());
}

// Each file's warnings: its settings file's flags, then the command line's.
// A settings file that cannot be read or taken stops the run before any
// file is checked or fixed: it is named with its mistake, with status 2.
bool flags_of_files(const check_options& options, const check_streams& io, std::vector<warning_flags>& all) {
    settings_files found;
    std::set<std::string> told;
    bool taken = true;
    for (const std::string& path : options.files) {
        warning_flags flags;
        std::string problem;
        // `apply_settings` may be unset, and then, as with --no-config, only the command line's
        // flags count.
        if (options.settings && io.apply_settings && !io.apply_settings(found, path, flags, problem)) {
            // The same problem met through several scripts is printed once. The loop goes on after
            // it, so that one run tells every different problem.
            if (told.insert(problem).second) std::fprintf(io.err, "%s\n", problem.c_str());
            taken = false;
        }
        // Applied after the settings because the last flag for a name counts: "no-x" in the
        // settings and -Wx here leave x on.
        for (const std::string& flag : options.warnings) apply_warning_flag(flags, flag);
        // One entry for each path, repeated ones included, so that check_all can use the same
        // index for paths and flags.
        all.push_back(std::move(flags));
    }
    return taken;
}

int check_all(const check_options& options, const check_streams& io) {
    std::vector<warning_flags> flags_by_path;
    if (!flags_of_files(options, io, flags_by_path)) return 2;
    std::vector<checked_file> files;
    // Runs in step with `files`, not with the paths: for a, a, b the second file kept is b, whose
    // flags are flags_by_path[2]. The pointers hold because flags_by_path does not grow after
    // this.
    std::vector<const warning_flags*> flags;
    bool failed = false;
    for (std::size_t i = 0; i < options.files.size(); ++i) {
        const std::string& path = options.files[i];
        bool from_stdin = path == "-";
        checked_file file{from_stdin ? "<stdin>" : path, options.fix
                                                             ? fix_file(options, flags_by_path[i], path, io, failed)
                                                             : check_file(from_stdin ? "/dev/stdin" : path)};
        // A file named twice (a.src and ./a.src, or a name and a glob) is
        // one script, checked under its first name.
        bool seen = file.result.identity != platform::file_identity{} &&
                    std::any_of(files.begin(), files.end(), [&](const checked_file& earlier) {
                        // Files whose identity is the default one do not get this far, so two of
                        // them are not taken for the same script.
                        return earlier.result.identity == file.result.identity;
                    });
        // A repeat is known only once it has been read, since the identity comes with the result.
        // If handling it set `failed`, that stays set.
        if (seen) continue;
        files.push_back(std::move(file));
        flags.push_back(&flags_by_path[i]);
    }
    // Comes before the flags are applied, so that what it reports is turned off or fails the check
    // by the same rules as the rest.
    check_together(files);
    for (std::size_t f = 0; f < files.size(); ++f) {
        const warning_flags& shown = *flags[f];
        // Only warnings can be turned off; an error stays whatever `disabled` holds. Erasing
        // before the loop below means that -Werror=x with -Wno-x does not fail the check over x.
        std::erase_if(files[f].result.diagnostics, [&](const diagnostic& d) {
            return level_of(d) == severity::warning && shown.disabled.contains(name_of(d));
        });
        for (const diagnostic& d : files[f].result.diagnostics)
            failed = failed || level_of(d) == severity::error ||
                     (level_of(d) == severity::warning && fails_the_check(shown, name_of(d)));
    }
    // `err_shows_colour` is needed even for "always"; the terminal and NO_COLOR matter only for
    // "auto".
    bool color = io.err_shows_colour &&
                 (options.color == "always" || (options.color == "auto" && io.err_is_terminal && !io.no_color));
    if (options.format == output_format::gnu) {
        report_gnu(io.err, files, color);
        print_count(io.err, files);
        // A report that did not arrive is a failed check, though there is
        // nowhere left to say so.
        if (std::fflush(io.err) != 0 || std::ferror(io.err)) failed = true;
    } else {
        // The gnu form was dealt with above; its empty case only makes the switch name every form.
        switch (options.format) {
        case output_format::json: report_json(io.out, files); break;
        case output_format::sarif: report_sarif(io.out, files, BLOCKCFG_VERSION, installed_reference()); break;
        case output_format::github: report_github(io.out, files); break;
        case output_format::gitlab: report_gitlab(io.out, files); break;
        case output_format::checkstyle: report_checkstyle(io.out, files); break;
        case output_format::gnu: break;
        }
    }
    return failed ? 1 : 0;
}

}  // namespace

// parse is called inside the function handed over, so a usage_error is thrown within run_command
// and not before it.
int run_blockcfg_check(const std::vector<std::string>& args, const check_streams& io) {
    return run_command("blockcfg-check", args, help.data(), "blockcfg-check " BLOCKCFG_VERSION "\n", io.out, io.err,
                       [&] { return check_all(parse(args), io); });
}
