/*
 * Prints the difference between two texts as a unified diff. Both are split into lines that are
 * views into the caller's strings, so those must outlive the call. Formatted texts with equally
 * many lines are compared line by line; others go through edit_script, whose list of kept, removed
 * and added lines print_script cuts into hunks.
 */
#include "commands/diff.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        // A line keeps its newline, so "a" and "a\n" differ as last lines. Empty text gives no
        // lines at all.
        end = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return lines;
}

void print_diff_line(std::FILE* out, char mark, std::string_view line) {
    std::fputc(mark, out);
    std::fwrite(line.data(), 1, line.size(), out);
    // The line's own newline ends the output line; without one, the marker line that diff tools
    // expect is added.
    if (!line.ends_with('\n')) std::fputs("\n\\ No newline at end of file\n", out);
}

constexpr std::size_t context = 3;

// Formatting keeps every line where it is, so the two texts pair line by
// line and a hunk is a run of changed lines with three lines of context.
void print_paired_diff(std::FILE* out, const std::string& name, const std::vector<std::string_view>& old_lines,
                       const std::vector<std::string_view>& new_lines) {
    std::size_t count = std::min(old_lines.size(), new_lines.size());
    bool header = false;
    for (std::size_t i = 0; i < count;) {
        if (old_lines[i] == new_lines[i]) {
            ++i;
            continue;
        }
        std::size_t first = i >= context ? i - context : 0, last = i;
        // The bound moves with `last`, so changes at most six lines apart share a hunk. With
        // changes at 10 and 16 the hunk runs on to 16; one at 17 gets its own, starting at 14,
        // just where the first ends.
        for (std::size_t j = i; j < count && j <= last + 2 * context; ++j)
            if (old_lines[j] != new_lines[j]) last = j;
        std::size_t end = std::min(count, last + context + 1);
        if (!header) {
            std::fprintf(out, "--- %s\n+++ %s\n", name.c_str(), name.c_str());
            header = true;
        }
        // Lines pair up, so both sides have the same numbers: first 7 and end 14 print as -8,7
        // +8,7.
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

// One line of an edit script: kept, removed from the old text, or added.
struct diff_op {
    char mark;  // ' ', '-' or '+'
    std::string_view line;
};

// The shortest edit script between the lines (Myers' O(ND) search), for
// texts that differ in a few places, as fixes leave them. Past `limit`
// differences the middle is replaced whole.
std::vector<diff_op> edit_script(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
    std::size_t suffix = 0;
    // Subtracting `prefix` keeps a line from counting at both ends. For one line against the same
    // line twice, prefix is 1 and suffix 0, which leaves one line to add.
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    long n = static_cast<long>(a.size() - prefix - suffix), m = static_cast<long>(b.size() - prefix - suffix);
    auto A = [&](long i) { return a[prefix + static_cast<std::size_t>(i)]; };
    auto B = [&](long j) { return b[prefix + static_cast<std::size_t>(j)]; };
    constexpr long limit = 1000;
    // Bounds the time and the rows kept in `trace` for texts that differ widely.
    long max = std::min(n + m, limit);
    std::vector<std::vector<long>> trace;
    // v[k] is the furthest x reached on diagonal k = x - y. Round d reads k - 1 and k + 1, so
    // there is room from -max - 1 to max + 1.
    std::vector<long> v(static_cast<std::size_t>(2 * max + 3), 0);
    auto at = [&](std::vector<long>& row, long k) -> long& { return row[static_cast<std::size_t>(k + max + 1)]; };
    long found = -1;
    for (long d = 0; d <= max && found < 0; ++d) {
        for (long k = -d; k <= d; k += 2) {
            // From diagonal k + 1 a line of b is added and x stays; from k - 1 a line of a is
            // removed and x grows by one. Round 0 reads the zero at k = 1 and starts at x = 0.
            long x = (k == -d || (k != d && at(v, k - 1) < at(v, k + 1))) ? at(v, k + 1) : at(v, k - 1) + 1;
            long y = x - k;
            while (x < n && y < m && A(x) == B(y)) ++x, ++y;
            at(v, k) = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
        // Saved after the round, so trace[d - 1] is what round d started from.
        trace.push_back(v);
    }
    std::vector<diff_op> middle;
    if (found < 0) {
        // Still a correct script, only not the shortest.
        for (long i = 0; i < n; ++i) middle.push_back({'-', A(i)});
        for (long j = 0; j < m; ++j) middle.push_back({'+', B(j)});
    } else {
        long x = n, y = m;
        for (long d = found; d > 0; --d) {
            std::vector<long>& row = trace[static_cast<std::size_t>(d - 1)];
            long k = x - y;
            // Must make the same choice as the search above, or the walk back leaves the path that
            // was found.
            long previous = (k == -d || (k != d && at(row, k - 1) < at(row, k + 1))) ? k + 1 : k - 1;
            long px = at(row, previous), py = px - previous;
            while (x > px && y > py) middle.push_back({' ', A(--x)}), --y;
            if (previous == k + 1)
                middle.push_back({'+', B(--y)});
            else
                middle.push_back({'-', A(--x)});
        }
        while (x > 0 && y > 0) middle.push_back({' ', A(--x)}), --y;
        // The walk went from the end to the start. For "p" replaced by "q" it finds +q, then -p,
        // and this puts the removal first.
        std::reverse(middle.begin(), middle.end());
    }
    std::vector<diff_op> ops;
    for (std::size_t i = 0; i < prefix; ++i) ops.push_back({' ', a[i]});
    ops.insert(ops.end(), middle.begin(), middle.end());
    for (std::size_t i = a.size() - suffix; i < a.size(); ++i) ops.push_back({' ', a[i]});
    return ops;
}

void print_script(std::FILE* out, const std::string& name, const std::vector<diff_op>& ops) {
    std::fprintf(out, "--- %s\n+++ %s\n", name.c_str(), name.c_str());
    std::size_t old_line = 1, new_line = 1;  // of ops[i]
    for (std::size_t i = 0; i < ops.size();) {
        if (ops[i].mark == ' ') {
            ++old_line, ++new_line, ++i;
            continue;
        }
        // A hunk: from `context` lines before this change to `context`
        // lines after the last change that follows within twice that.
        std::size_t first = i >= context ? i - context : 0;
        std::size_t last = i;
        // Six kept lines between two changes still join them; the seventh ends the hunk, so the
        // next one cannot overlap it.
        for (std::size_t j = i, kept = 0; j < ops.size() && kept <= 2 * context; ++j) {
            if (ops[j].mark == ' ')
                ++kept;
            else
                last = j, kept = 0;
        }
        std::size_t end = std::min(ops.size(), last + context + 1);
        std::size_t old_count = 0, new_count = 0;
        for (std::size_t j = first; j < end; ++j) {
            old_count += ops[j].mark != '+';
            new_count += ops[j].mark != '-';
        }
        // The lines from `first` to `i` are all kept ones, so both numbers step back by the same
        // amount.
        std::size_t old_start = old_line - (i - first), new_start = new_line - (i - first);
        // A side with no lines names the line before it, as the unified format has it: two lines
        // added to an empty text give -0,0 +1,2.
        std::fprintf(out, "@@ -%zu,%zu +%zu,%zu @@\n", old_count ? old_start : old_start - 1, old_count,
                     new_count ? new_start : new_start - 1, new_count);
        for (std::size_t j = first; j < end; ++j) print_diff_line(out, ops[j].mark, ops[j].line);
        // Starts at `i`, not `first`: the context before the change was counted when the loop
        // passed it.
        for (std::size_t j = i; j < end; ++j) {
            old_line += ops[j].mark != '+';
            new_line += ops[j].mark != '-';
        }
        i = end;
    }
}

}  // namespace

void print_diff(std::FILE* out, const std::string& name, std::string_view before, std::string_view after,
                diff_of made_by) {
    std::vector<std::string_view> old_lines = split_lines(before), new_lines = split_lines(after);
    // Pairing needs equal line counts; formatting that changed the count takes the edit script
    // too.
    if (made_by == diff_of::formatting && old_lines.size() == new_lines.size())
        print_paired_diff(out, name, old_lines, new_lines);
    else
        print_script(out, name, edit_script(old_lines, new_lines));
}
