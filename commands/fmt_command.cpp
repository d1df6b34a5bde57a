/*
 * Formats scripts for the command line. run_blockcfg_fmt hands parse and format_all to
 * run_command, which answers --help and turns a usage_error into status 2. For each path
 * format_one reads the bytes, settles the indent, formats, and then prints a diff, lists the name,
 * rewrites the file or prints the text. Two values travel up separately: the result of format_one
 * says whether the file counts as formatted, and the shared flag failed says whether something
 * went wrong. format_all joins them into the exit status. A file_error ends one file, a
 * usage_error the whole run.
 */
#include "commands/fmt_command.h"

#include <string_view>

#include "check/checker.h"
#include "check/report.h"
#include "commands/options.h"
#include "commands/diff.h"
#include "format/formatter.h"
#include "format/indent_setting.h"
#include "platform/platform.h"
#include "syntax/source.h"
#include "version.h"

namespace {

constexpr const char* usage =
    "Usage: blockcfg-fmt [OPTIONS] [FILE...]\n"
    "Indents every line of a script by the depth at which blockcfg reads it, and\n"
    "changes nothing else. Without FILE, or with -, reads standard input.\n"
    "\n"
    "  -w          rewrite each file in place (only where something changes)\n"
    "  --check     change nothing; list the files that would change, exit 1 if any\n"
    "  --diff      print a unified diff of what would change\n"
    "  --indent N  spaces per level where no .editorconfig sets indent_size\n"
    "              for the file (default 2)\n"
    "  --help, --version\n"
    "\n"
    "A script on which blockcfg fails is left as it is: its error is printed and\n"
    "the exit status is 1. See blockcfg-fmt(1).\n";

struct fmt_options {
    bool write = false;
    bool check = false;
    bool diff = false;
    int indent = default_indent;
    std::vector<std::string> files;
};

struct file_error {
    std::string message;
};

// An entry without a kind is a plain flag. --help and --version have no entry because run_command
// answers them before parse runs.
constexpr option_spec options_table[] = {
    {"-w"},
    {"--check"},
    {"--diff"},
    {"--indent", option_spec::value},
};

// Options are applied in the order given, so of a repeated --indent the last stays: --indent 2
// --indent 8 gives 8.
fmt_options parse(const std::vector<std::string>& args) {
    command_line line = read_command_line(args, options_table);
    fmt_options options;
    options.files = std::move(line.files);
    for (const given_option& option : line.options) {
        if (option.name == "-w") options.write = true;
        if (option.name == "--check") options.check = true;
        if (option.name == "--diff") options.diff = true;
        if (option.name == "--indent") options.indent = indent_option(option.value);
    }
    if (options.files.empty()) options.files.push_back("-");
    // The default - added just above is caught here too, so -w without files is a usage error and
    // does not wait for standard input.
    if (options.write && options.files.size() == 1 && options.files[0] == "-")
        throw usage_error{format_message<diag::usage_write_without_files>()};
    return options;
}

std::string read_stream(std::FILE* in) {
    std::string bytes;
    if (!platform::read_whole_stream(in, bytes)) throw file_error{format_message<diag::cannot_read_input>()};
    return bytes;
}

// A file to be rewritten is locked before it is read, until the run is done
// with it.
std::string read_path(const std::string& path, platform::file_stamp& stamp, platform::file_lock* lock) {
    std::string bytes, reason;
    if (lock ? !platform::read_file_to_rewrite(path, bytes, stamp, *lock, reason)
             : !platform::read_whole_file(path, bytes, stamp, reason))
        throw file_error{format_message<diag::cannot_read>(path, reason)};
    return bytes;
}

// old_text and stamp must come from the same read of the file, since both are handed on to
// replace_file with the new text.
void rewrite(const std::string& path, const std::string& text, const std::string& old_text,
             const platform::file_stamp& stamp) {
    std::string reason;
    if (!platform::replace_file(path, text, old_text, stamp, reason))
        throw file_error{format_message<diag::cannot_write>(path, !reason.empty(), reason)};
}

// A source that does not translate is left as it is; its error is shown as
// the checker shows it, with the warnings that explain it.
void report_failure(std::FILE* err, const std::string& name, const std::string& original) {
    std::vector<checked_file> files;
    files.push_back({name, check_source(source_from_text(original))});
    report_gnu(err, files, false);
}

// Formats one file; the result is whether it stands formatted.
bool format_one(const fmt_options& options, const std::string& path, const fmt_streams& io, bool& failed) {
    bool from_stdin = path == "-";
    std::string name = from_stdin ? "<stdin>" : path;
    platform::file_stamp stamp;
    // Declared here and not in read_path, so that the lock outlives the read and is still there
    // when rewrite replaces the file.
    platform::file_lock lock;
    std::string bytes = from_stdin ? read_stream(io.in) : read_path(path, stamp, options.write ? &lock : nullptr);
    // An indent found for the file goes before --indent; standard input has no path to look one up
    // by and takes options.indent.
    int indent = from_stdin ? options.indent : editorconfig_indent(path).value_or(options.indent);
    // bytes is moved away here; from now on the text as it was read is formatted.original.
    format_result formatted = format_source(std::move(bytes), indent);
    if (formatted.failure) {
        report_failure(io.err, name, formatted.original);
        failed = true;
        // True keeps a script with an error from counting as one that would change; failed already
        // brings status 1.
        return true;
    }
    bool same = !formatted.changed;
    if (options.diff && !same) print_diff(io.out, name, formatted.original, formatted.text, diff_of::formatting);
    // --check is tested first, so together with -w it still writes nothing. --diff alone enters
    // none of these branches, since the diff is its whole output.
    if (options.check) {
        if (!same) std::fprintf(io.out, "%s\n", name.c_str());
    } else if (options.write) {
        if (!same) rewrite(path, formatted.text, formatted.original, stamp);
    } else if (!options.diff) {
        std::fwrite(formatted.text.data(), 1, formatted.text.size(), io.out);
    }
    return same;
}

// A file that cannot be read or held in memory is named, and the others
// are formatted all the same.
int format_all(const fmt_options& options, const fmt_streams& io) {
    bool failed = false, changes = false;
    for (const std::string& path : options.files) {
        try {
            // The call stands left of || so that a file is still formatted once changes is true.
            changes = !format_one(options, path, io, failed) || changes;
        } catch (const file_error& error) {
            std::fprintf(io.err, "blockcfg-fmt: %s\n", error.message.c_str());
            failed = true;
        } catch (const std::bad_alloc&) {
            // The path goes in as part of the program name, giving "blockcfg-fmt: a.cfg: Out of
            // memory". Should this string not fit either, the new bad_alloc leaves format_all for
            // the handler in run_command.
            std::string named = "blockcfg-fmt: " + (path == "-" ? std::string("<stdin>") : path);
            report_out_of_memory(named.c_str(), io.err);
            failed = true;
        }
    }
    // Changes count only under --check; a run of -w that rewrote files ends with 0.
    return failed || (options.check && changes) ? 1 : 0;
}

}  // namespace

int run_blockcfg_fmt(const std::vector<std::string>& args, const fmt_streams& io) {
    return run_command("blockcfg-fmt", args, usage, "blockcfg-fmt " BLOCKCFG_VERSION "\n", io.out, io.err,
                       [&] { return format_all(parse(args), io); });
}
