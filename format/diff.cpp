/*
 * Compares two texts line by line and prints the changed runs as unified-diff hunks. Both are
 * split into views into the caller's strings, then walked with one shared index, so a hunk has the
 * same start and length on both sides. Equal texts print nothing, not even the header.
 */
#include "format/diff.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        // The '\n' stays with its line, which lets print_diff_line tell a last line that lacks
        // one: "a\nb" gives "a\n" and "b".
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
    if (!line.ends_with('\n')) std::fputs("\n\\ No newline at end of file\n", out);
}

}  // namespace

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
        // A change up to six lines past the last one joins the hunk. With changes at indexes 10
        // and 17, the first hunk ends before 14 and the next starts there, so no line is printed
        // twice.
        for (std::size_t j = i; j < count && j <= last + 2 * context; ++j)
            if (old_lines[j] != new_lines[j]) last = j;
        std::size_t end = std::min(count, last + context + 1);
        if (!header) {
            std::fprintf(out, "--- %s\n+++ %s\n", name.c_str(), name.c_str());
            header = true;
        }
        // Indexes count from 0, hunk lines from 1: first 7 and end 14 print as "8,7".
        std::fprintf(out, "@@ -%zu,%zu +%zu,%zu @@\n", first + 1, end - first, first + 1, end - first);
        for (std::size_t j = first; j < end; ++j) {
            if (old_lines[j] == new_lines[j]) {
                print_diff_line(out, ' ', old_lines[j]);
            } else {
                print_diff_line(out, '-', old_lines[j]);
                print_diff_line(out, '+', new_lines[j]);
            }
        }
        i = end;
    }
}
