#include "check/function_edit.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "check/calls.h"
#include "check/checker.h"
#include "check/directives.h"
#include "check/invisibles.h"
#include "check/name_clashes.h"
#include "check/source_text.h"
#include "syntax/source_lines.h"

namespace {

// The order in which a check finds its diagnostics: the walk's, then those
// the walk finds at a header from the headers before it, then each check of
// names, then the scans of the bytes. Those of one place are reported in
// this order.
int phase_of(diag id) {
    switch (id) {
    case diag::duplicate_function:
    case diag::case_clash: return 1;
    case diag::name_clash: return 2;
    case diag::bare_call: return 3;
    case diag::endless_call: return 4;
    case diag::unknown_call: return 5;
    case diag::long_file_name: return 6;
    case diag::zero_byte: return 7;
    case diag::typographic_quote: return 8;
    default: return 0;
    }
}

// Found by comparing the names of every function, wherever they stand:
// found anew after each edit.
bool found_from_names(diag id) { return id == diag::name_clash || id == diag::bare_call || id == diag::unknown_call; }

// Found at a header from the other headers or the file's path: the header
// is not edited, so they stand.
bool found_at_header(diag id) {
    return id == diag::duplicate_function || id == diag::case_clash || id == diag::long_file_name;
}

// What stands from `end` on moves by what the edit added or took.
struct shift {
    std::size_t end;
    std::ptrdiff_t by;
    void operator()(std::size_t& at) const {
        if (at != byte_range::nowhere && at >= end) at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + by);
    }
    void operator()(byte_range& range) const {
        (*this)(range.from);
        (*this)(range.to);
    }
};

// Whether a diagnostic found elsewhere points into the function's block:
// what it says there may no longer hold. None does; it is looked at so
// that a check that one day does is checked anew.
bool points_into(const diagnostic& d, std::size_t body, std::size_t end) {
    auto inside = [&](std::size_t at) { return at != byte_range::nowhere && at >= body && at < end; };
    for (const note& n : d.notes)
        if (n.file.empty() && (inside(n.where.from) || inside(n.where.to))) return true;
    for (const source_fix& fix : d.fixes)
        for (const text_edit& e : fix.edits)
            if (inside(e.from) || inside(e.to)) return true;
    return false;
}

// The words of function `k` in a list by source order give way to those
// found again; those after them move.
void replace_words(std::vector<bare_word>& words, std::vector<bare_word>& found, std::size_t k, const shift& moved) {
    auto first = std::find_if(words.begin(), words.end(), [&](const bare_word& w) { return w.function >= k; });
    auto last = std::find_if(first, words.end(), [&](const bare_word& w) { return w.function > k; });
    for (auto w = last; w != words.end(); ++w) moved(w->at);
    for (bare_word& w : found) w.function = static_cast<std::uint32_t>(k);
    auto at = words.erase(first, last);
    words.insert(at, found.begin(), found.end());
}

// The line starts of the edited source, from those of the source before:
// those up to the function's header stay, those of its block are found in
// the edited bytes, and those after it move.
line_index edited_lines(const line_index& before, std::string_view data, std::size_t start, std::size_t end,
                        std::size_t new_end, std::ptrdiff_t by) {
    line_index lines;
    if (before.starts.empty()) return lines;
    auto after = std::upper_bound(before.starts.begin(), before.starts.end(), start);
    lines.starts.reserve(before.starts.size() + 64);
    lines.starts.assign(before.starts.begin(), after);
    for (std::size_t at = data.find('\n', start); at != std::string_view::npos && at + 1 < new_end;
         at = data.find('\n', at + 1))
        lines.starts.push_back(at + 1);
    for (auto s = std::lower_bound(after, before.starts.end(), end); s != before.starts.end(); ++s)
        lines.starts.push_back(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(*s) + by));
    return lines;
}

// Whether the edit may change what a fix ends the lines it adds with: CR
// LF where the source has one anywhere (source_text::line_break). Only an
// edit with a CR, or just after one, can make or part a CR LF; then one
// that stands before or after the edit keeps the answer.
bool may_change_line_break(std::string_view data, std::size_t from, std::size_t to, std::string_view inserted) {
    bool near_a_cr = inserted.find('\r') != std::string_view::npos ||
                     data.substr(from, to - from).find('\r') != std::string_view::npos ||
                     (from > 0 && data[from - 1] == '\r');
    return near_a_cr && data.substr(0, from).find("\r\n") == std::string_view::npos &&
           data.substr(to).find("\r\n") == std::string_view::npos;
}

std::size_t line_feeds(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The function of the script an edit of [from, to) stands in: its header's
// index, where its header starts, where its block does (past the header's
// line) and where it ends (at the next header, or the end).
struct edited_function {
    std::size_t k, start, body, end;
    bool last;
};

std::optional<edited_function> function_of_edit(const check_result& result, std::size_t from, std::size_t to) {
    const std::vector<function_header>& headers = result.names.headers;
    auto next = std::upper_bound(headers.begin(), headers.end(), from,
                                 [](std::size_t at, const function_header& h) { return at < h.at; });
    if (next == headers.begin()) return std::nullopt;
    edited_function f{};
    f.k = static_cast<std::size_t>(next - headers.begin()) - 1;
    f.start = headers[f.k].at;
    std::size_t feed = result.data.find('\n', f.start);
    f.body = feed == std::string::npos ? result.data.size() + 1 : feed + 1;
    f.last = next == headers.end();
    f.end = f.last ? result.data.size() : next->at;
    // The next header's line stays whole.
    if (from < f.body || (!f.last && to >= f.end)) return std::nullopt;
    return f;
}

// What the other functions found, moved, into `kept`, and what the header
// found from the other headers; false where one of them may change.
bool keep_the_others(std::vector<diagnostic>& diagnostics, std::string_view data, const edited_function& f,
                     bool lines_move, const shift& moved, std::vector<diagnostic>& kept) {
    kept.reserve(diagnostics.size());
    for (diagnostic& d : diagnostics) {
        if (found_from_names(d.id)) continue;
        bool inside = d.where.is_somewhere() && d.where.from >= f.start && d.where.from < f.end;
        if (inside && !found_at_header(d.id)) continue;
        // A line number in the message after the edit would change, and a
        // "/*" before the function looks for its "*/" as far as it may be.
        if (points_into(d, f.body, f.end) || (lines_move && d.id == diag::detached_else && d.where.from >= f.end) ||
            (d.id == diag::foreign_comment && d.where.from < f.start && data.substr(d.where.from, 2) == "/*"))
            return false;
        moved(d.where);
        for (note& n : d.notes)
            if (n.file.empty()) moved(n.where);
        for (source_fix& fix : d.fixes)
            for (text_edit& e : fix.edits) {
                moved(e.from);
                moved(e.to);
            }
        kept.push_back(std::move(d));
    }
    return true;
}

// The function's names give way to those `found` again; those after it move.
void replace_names(block_names& names, block_names& found, std::size_t k, const shift& moved) {
    for (std::size_t h = k + 1; h < names.headers.size(); ++h) moved(names.headers[h].at);
    std::erase_if(names.nested, [&](const nested_block& b) { return b.function == k; });
    for (nested_block& b : names.nested) moved(b.at);
    for (nested_block& b : found.nested) b.function = k;
    std::sort(found.nested.begin(), found.nested.end(), nested_order);
    std::size_t others = names.nested.size();
    names.nested.insert(names.nested.end(), found.nested.begin(), found.nested.end());
    std::inplace_merge(names.nested.begin(), names.nested.begin() + static_cast<std::ptrdiff_t>(others),
                       names.nested.end(), nested_order);
    replace_words(names.words, found.words, k, moved);
    replace_words(names.argued, found.argued, k, moved);
    replace_words(names.calls, found.calls, k, moved);
}

// The function's directives give way to those found again. They stand in
// source order: those silencing a line of the whole file before the first
// function.
void replace_directives(std::vector<warning_directive>& directives, std::vector<warning_directive>& found,
                        const edited_function& f, const shift& moved) {
    auto first = std::find_if(directives.begin(), directives.end(), [&](const warning_directive& w) {
        return w.target != byte_range::nowhere && w.target > f.start;
    });
    auto after = std::find_if(first, directives.end(), [&](const warning_directive& w) { return w.target > f.end; });
    for (auto w = after; w != directives.end(); ++w) moved(w->target);
    auto at = directives.erase(first, after);
    directives.insert(at, std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
}

}  // namespace

bool follow_function_edit(check_result& result, std::size_t from, std::size_t to, std::string_view inserted,
                          std::size_t limit) {
    std::string& data = result.data;
    if (result.more != 0 || from > to || to > data.size() || utf16_order(data) != 0 ||
        inserted.find('\x1A') != std::string_view::npos || may_change_line_break(data, from, to, inserted))
        return false;
    for (const diagnostic& d : result.diagnostics)
        if (level_of(d) == severity::error) return false;
    std::optional<edited_function> f = function_of_edit(result, from, to);
    if (!f) return false;
    // A directive on the function's last line silences the next header's.
    for (const warning_directive& w : result.directives)
        if (!f->last && w.target == f->end) return false;
    std::ptrdiff_t by = static_cast<std::ptrdiff_t>(inserted.size()) - static_cast<std::ptrdiff_t>(to - from);
    bool lines_move = line_feeds(inserted) != line_feeds(std::string_view(data).substr(from, to - from));
    std::size_t new_end = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(f->end) + by);
    shift moved{f->end, by};
    std::vector<diagnostic> diagnostics;
    if (!keep_the_others(result.diagnostics, data, *f, lines_move, moved, diagnostics)) return false;

    data.replace(from, to - from, inserted);
    line_index lines = edited_lines(result.lines, data, f->start, f->end, new_end, by);
    function_finder functions = functions_of(result.names);  // the headers stay as they are
    std::optional<check_result> walked = check_function(data, f->start, new_end, std::move(lines), functions);
    if (!walked || walked->names.headers.size() != 1) return false;
    for (const diagnostic& d : walked->diagnostics)
        if (level_of(d) == severity::error) return false;
    for (const warning_directive& w : walked->directives)
        if (!f->last && w.target == new_end) return false;
    replace_names(result.names, walked->names, f->k, moved);
    replace_directives(result.directives, walked->directives, *f, moved);

    // The names are compared again; what they and the walk give is
    // silenced as the directives say, and all is put in the order a check
    // finds it.
    std::vector<diagnostic> fresh = std::move(walked->diagnostics);
    source_text text{data, std::move(walked->lines)};
    diagnostic_list listed{fresh};
    check_name_clashes(result.names, text, listed);
    check_bare_calls(result.names, text, listed, &functions);
    check_unknown_calls(result.names, text, listed, &functions);
    std::size_t found_here = fresh.size();
    apply_directives(result.directives, data, fresh);
    result.silenced += found_here - fresh.size();
    diagnostics.insert(diagnostics.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    if (diagnostics.size() + result.silenced > limit) return false;
    // In source order, and those of one place in the order a check finds them.
    std::stable_sort(diagnostics.begin(), diagnostics.end(), [](const diagnostic& a, const diagnostic& b) {
        return place_key(a) != place_key(b) ? place_key(a) < place_key(b) : phase_of(a.id) < phase_of(b.id);
    });
    result.diagnostics = std::move(diagnostics);
    result.lines = std::move(text.lines);
    return true;
}
