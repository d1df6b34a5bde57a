/*
 * Formats scripts for the command line, using POSIX calls for the files. run_blockcfg_fmt parses
 * the options and gives each path to format_one, which reads the whole input, formats it in memory
 * and then prints a diff, lists the name, replaces the file or prints the text. Nothing is written
 * to a script before its formatting has succeeded. A file_error is reported and the next file
 * follows; a usage_error or a lack of memory ends the run. The flag failed and the results of
 * format_one together give the exit status.
 */
#include "driver/fmt_command.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "check/report.h"
#include "driver/command_line.h"
#include "format/formatter.h"
#include "syntax/descriptor.h"
#include "syntax/line_reader.h"

namespace {

constexpr const char* usage =
    "Usage: blockcfg-fmt [OPTIONS] [FILE...]\n"
    "Indents every line of a script by the depth at which blockcfg reads it, and\n"
    "changes nothing else. Without FILE, or with -, reads standard input.\n"
    "\n"
    "  -w          rewrite each file in place (only where something changes)\n"
    "  --check     change nothing; list the files that would change, exit 1 if any\n"
    "  --diff      print a unified diff of what would change\n"
    "  --indent N  spaces per level (default 2)\n"
    "  --help, --version\n"
    "\n"
    "A script on which blockcfg fails is left as it is: its error is printed and\n"
    "the exit status is 1. See blockcfg-fmt(1).\n";

struct fmt_options {
    bool write = false;
    bool check = false;
    bool diff = false;
    int indent = 2;
    std::vector<std::string> files;
};

struct usage_error {
    std::string message;
};

// Thrown for trouble with one input or output file; the loop in run_blockcfg_fmt catches it and
// goes on.
struct file_error {
    std::string message;
};

fmt_options parse(const std::vector<std::string>& args) {
    fmt_options options;
    bool only_files = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        if (only_files || a == "-" || !a.starts_with("-")) {
            options.files.push_back(args[i]);
        } else if (a == "--") {
            only_files = true;
        } else if (a == "-w") {
            options.write = true;
        } else if (a == "--check") {
            options.check = true;
        } else if (a == "--diff") {
            options.diff = true;
        } else if (a == "--indent" || a.starts_with("--indent=")) {
            // --indent 4 takes the next argument and moves i past it, so that 4 is not read as a
            // file; --indent=4 cuts off the 9 characters up to and including the equals sign. As
            // the last argument, --indent gets an empty value, which the test below refuses.
            std::string value = a == "--indent" ? (i + 1 < args.size() ? args[++i] : "") : args[i].substr(9);
            // Length and digits are tested before std::stoi, so it cannot throw here: "16" passes,
            // "17", "-1" and "016" are refused.
            if (value.empty() || value.size() > 2 || value.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(value) > 16)
                throw usage_error{"--indent takes a number of spaces from 0 to 16"};
            options.indent = std::stoi(value);
        } else {
            throw usage_error{"unknown option '" + args[i] + "'"};
        }
    }
    // This comes before the test of -w, so that -w without files is refused and does not read
    // standard input.
    if (options.files.empty()) options.files.push_back("-");
    if (options.write && options.files.size() == 1 && options.files[0] == "-")
        throw usage_error{"-w needs files to rewrite"};
    return options;
}

std::string read_stream(std::FILE* in) {
    std::string bytes;
    char buffer[1 << 16];
    // fread returns 0 both at the end and on an error, so only std::ferror after the loop tells
    // them apart.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, got);
    if (std::ferror(in)) throw file_error{"cannot read standard input"};
    return bytes;
}

std::string read_path(const std::string& path) {
    int fd = open_descriptor(path.c_str(), O_RDONLY);
    struct stat status {};
    // The type is asked of the open descriptor, not of the path, so it belongs to the file that is
    // read. Folders, pipes and devices are refused: the code below relies on st_size for the
    // length.
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (fd >= 0) ::close(fd);
        throw file_error{"cannot read " + path};
    }
    std::string bytes;
    prefer_huge_pages(bytes, static_cast<std::size_t>(status.st_size));
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    // read may return fewer bytes than asked for, so the loop goes on from done until the size is
    // reached. An interrupted call counts as 0 bytes and is tried again; the break skips the
    // addition, so a negative result is not added.
    for (ssize_t got; done < bytes.size(); done += static_cast<std::size_t>(got)) {
        got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) got = 0;
        else if (got <= 0) break;
    }
    ::close(fd);
    // A file that became shorter since fstat ends up here, and part of a script is not passed on
    // as the whole.
    if (done != bytes.size()) throw file_error{"cannot read " + path};
    return bytes;
}

// Writes `text` beside the file and renames it over the file, so that the
// file is always whole, with the mode the file had.
void rewrite(const std::string& path, const std::string& text) {
    std::error_code ignored;
    // Symbolic links are resolved first; a rename onto the link itself would replace the link and
    // leave the file it points to unchanged. With the error code, a failure gives an empty path
    // instead of an exception.
    std::filesystem::path target = std::filesystem::canonical(path, ignored);
    if (target.empty()) target = path;
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0) throw file_error{"cannot write " + path};
    std::string hidden = ".";  // built in steps: GCC 12 warns falsely on "." + a temporary
    hidden += target.filename().string();
    hidden += ".fmt-XXXXXX";
    // The temporary file is made in the folder of the target, because rename does not work across
    // file systems.
    std::string temporary = (target.parent_path() / hidden).string();
    // mkstemp writes the chosen name over the X characters, so temporary holds the real name
    // afterwards.
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) throw file_error{"cannot write " + path + ": " + std::strerror(errno)};
    // mkstemp creates a file that only its owner can open, so the old mode is set here; the mask
    // keeps the permission bits and drops the file type.
    bool ok = ::fchmod(fd, status.st_mode & 07777) == 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        // A short write is no failure: done moves on by what was taken, and the loop writes the
        // rest.
        ok = put > 0;
        if (ok) done += static_cast<std::size_t>(put);
    }
    // The data is forced to disk before the rename, so that after a crash the name does not stand
    // for a file with missing content. The call stands left of && here and in the next step, so
    // the descriptor is closed even after a failed write.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        // unlink may change errno, so the reason is kept for the message.
        int saved = errno;
        ::unlink(temporary.c_str());
        throw file_error{"cannot write " + path + ": " + std::strerror(saved)};
    }
}

// Each piece keeps its newline, and a last line without one is kept as it is: "a\nb" gives "a\n"
// and "b", and an empty text gives no lines. The views point into text, which must outlive them.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        end = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return lines;
}

void print_diff_line(std::FILE* out, char mark, std::string_view line) {
    std::fputc(mark, out);
    std::fwrite(line.data(), 1, line.size(), out);
    // The line had no newline to end it, so one is printed before the marker that diff formats use
    // for this case.
    if (!line.ends_with('\n')) std::fputs("\n\\ No newline at end of file\n", out);
}

// Formatting keeps every line where it is, so the two texts pair line by
// line and a hunk is a run of changed lines with three lines of context.
void print_diff(std::FILE* out, const std::string& name, std::string_view before, std::string_view after) {
    std::vector<std::string_view> old_lines = split_lines(before), new_lines = split_lines(after);
    std::size_t count = std::min(old_lines.size(), new_lines.size());
    constexpr std::size_t context = 3;
    bool header = false;
    for (std::size_t i = 0; i < count;) {
        if (old_lines[i] == new_lines[i]) {
            ++i;
            continue;
        }
        std::size_t first = i >= context ? i - context : 0, last = i;
        // last moves on with each change found, so changes up to 6 lines apart share a hunk. With
        // changes at indexes 10 and 16, the hunk runs from 7 up to, not including, 20. With 10 and
        // 17 there are two, 7 to 14 and 14 to 21, which touch but do not overlap.
        for (std::size_t j = i; j < count && j <= last + 2 * context; ++j)
            if (old_lines[j] != new_lines[j]) last = j;
        std::size_t end = std::min(count, last + context + 1);
        // The file names are printed with the first hunk only, so equal texts print nothing.
        if (!header) {
            std::fprintf(out, "--- %s\n+++ %s\n", name.c_str(), name.c_str());
            header = true;
        }
        // Line numbers start at 1, and both sides have the same numbers because lines are paired
        // by index: the hunk from 7 to 20 is "@@ -8,13 +8,13 @@".
        std::fprintf(out, "@@ -%zu,%zu +%zu,%zu @@\n", first + 1, end - first, first + 1, end - first);
        for (std::size_t j = first; j < end; ++j) {
            if (old_lines[j] == new_lines[j]) {
                print_diff_line(out, ' ', old_lines[j]);
            } else {
                print_diff_line(out, '-', old_lines[j]);
                print_diff_line(out, '+', new_lines[j]);
            }
        }
        // The lines from last + 1 up to end were compared in the search above and are equal, so
        // they can be skipped.
        i = end;
    }
}

// Formats one file; the result is whether it stands formatted.
bool format_one(const fmt_options& options, const std::string& path, const fmt_streams& io, bool& failed) {
    bool from_stdin = path == "-";
    std::string name = from_stdin ? "<stdin>" : path;
    std::string bytes = from_stdin ? read_stream(io.in) : read_path(path);
    format_result formatted = format_source(std::move(bytes), options.indent);
    if (formatted.failure) {
        std::string& original = formatted.original;
        // The text shown goes up to the first byte 0x1A. find gives npos where there is none, and
        // std::min turns that into the full size. The formatter's failure is the only diagnostic
        // in the report.
        checked_file file{name, {original.substr(0, std::min(original.find('\x1A'), original.size())),
                                 {*formatted.failure}}};
        report_gnu(io.err, file, false);
        failed = true;
        // The script was not changed, so it does not count as one that --check would list; failed
        // carries the error.
        return true;
    }
    bool same = !formatted.changed;
    if (options.diff && !same) print_diff(io.out, name, formatted.original, formatted.text);
    // --check wins over -w, so the two together write nothing. --diff goes along with either, and
    // alone it keeps the formatted text from being printed.
    if (options.check) {
        if (!same) std::fprintf(io.out, "%s\n", name.c_str());
    } else if (options.write) {
        if (!same) rewrite(path, formatted.text);
    } else if (!options.diff) {
        std::fwrite(formatted.text.data(), 1, formatted.text.size(), io.out);
    }
    return same;
}

}  // namespace

int run_blockcfg_fmt(const std::vector<std::string>& args, const fmt_streams& io) {
    if (auto status = answer_help_or_version(args, usage, "blockcfg-fmt " BLOCKCFG_VERSION "\n", io.out)) return *status;
    try {
        fmt_options options = parse(args);
        bool failed = false, changes = false;
        for (const std::string& path : options.files) {
            try {
                // The call stands left of || so that files after the first changed one are still
                // formatted.
                changes = !format_one(options, path, io, failed) || changes;
            } catch (const file_error& error) {
                std::fprintf(io.err, "blockcfg-fmt: %s\n", error.message.c_str());
                failed = true;
            }
        }
        // Without --check, changed files alone do not give status 1.
        return failed || (options.check && changes) ? 1 : 0;
    } catch (const usage_error& error) {
        std::fprintf(io.err, "blockcfg-fmt: %s; try 'blockcfg-fmt --help'\n", error.message.c_str());
        return 2;
    } catch (const std::bad_alloc&) {
        std::fputs("blockcfg-fmt: Out of memory\n", io.err);
        return 1;
    }
}
