/*
 * Builds the repairs of single warnings as byte edits, and merges many of them into one new text.
 * Each builder takes the offset where a line starts, measures the line, and returns edits with
 * absolute offsets into the source as it stands, or nothing where the line has another shape.
 * apply_fixes then takes a batch of fixes, drops those that collide and writes the text anew. As
 * the offsets are of the unedited text, the fixes of one batch must all come from the same text.
 */
#include "check/fixes.h"

#include <algorithm>
#include <map>

#include "check/invisibles.h"
#include "check/source_text.h"
#include "syntax/keywords.h"

namespace {

// The line at `at`: where it starts and ends (before its line end), its
// leading spaces, and where its text starts.
struct fix_line {
    std::string_view data;
    std::size_t start, end, text_at;
    std::string_view text() const { return data.substr(text_at, end - text_at); }
    std::string_view indent() const { return data.substr(start, text_at - start); }
};

// `at` has to be the first byte of a line: it becomes `start` unchecked.
fix_line line_at_offset(const source_text& text, std::size_t at) {
    std::string_view raw = text.raw(at);
    return {text.data, at, at + raw.size(), text.text_start(at)};
}

// Replaces the bytes [from, to): equal offsets insert, an empty `replacement` deletes.
std::optional<source_fix> one_edit(std::string title, std::size_t from, std::size_t to, std::string replacement,
                                   applicability kind) {
    return source_fix{std::move(title), {{from, to, std::move(replacement)}}, kind};
}

// The tabs and lookalikes of spaces before the keyword go; the leading
// spaces indent it.
std::optional<source_fix> remove_before_keyword(const source_text& text, std::size_t at, std::string title) {
    fix_line line = line_at_offset(text, at);
    std::size_t keyword = line.text_at + skip_blanks_and_lookalikes(line.text(), 0);
    return one_edit(std::move(title), line.text_at, keyword, "", applicability::certain);
}

}  // namespace

namespace {

// Where the line after the one at `at` starts; `at` for the last line.
std::size_t next_line_start(const source_text& text, std::size_t at) {
    std::size_t feed = text.data.find('\n', at + text.raw(at).size());
    return feed == std::string_view::npos ? at : feed + 1;
}

}  // namespace

// An empty line goes; a comment moves above the conditional, where it
// still reads as a comment: nothing the writer wrote is lost.
std::optional<source_fix> attach_else(source_text& text, std::size_t detaching, std::size_t conditional) {
    std::size_t next = next_line_start(text, detaching);
    if (next == detaching) return std::nullopt;
    if (is_blank(cut_at_zero(text.raw(detaching))))
        return one_edit(format_message<diag::fix_remove_empty_line>(), detaching, next, "", applicability::certain);
    std::string moved(text.raw(detaching));
    moved += text.line_break();
    // The insertion stands first because apply_fixes sorts a fix by its first edit. With the
    // conditional at 10 and the comment line on [40, 55), the copy goes in at 10 and those 15
    // bytes go.
    return source_fix{format_message<diag::fix_move_comment_above>(),
                      {{conditional, conditional, moved}, {detaching, next, ""}},
                      applicability::certain};
}

std::optional<source_fix> split_brace_line(source_text& text, std::size_t at) {
    fix_line line = line_at_offset(text, at);
    std::string_view core = trim_blanks(line.text());
    if (core == open_brace || core == close_brace)
        return one_edit(format_message<diag::fix_brace_alone>(core.substr(0, 1)), line.text_at, line.end,
                        std::string(core), applicability::certain);
    // The line must begin with a brace here: substr throws on an empty `core`, and below whatever
    // is not '}' is taken for '{'.
    std::string_view rest = trim_blanks(core.substr(1));
    // "} // end": the comment goes above the '}' (after it, it would cut an
    // "else" off its conditional), "{ // why" below the '{', both inside
    // the block.
    if (rest.starts_with(comment_mark)) {
        std::string br(text.line_break()), indent(line.indent());
        bool closing = core.front() == '}';
        // The edit starts at text_at, so the first new line keeps the indent already there and the
        // second gets a copy: "  } // end" becomes "  // end" and "  }".
        std::string lines = closing ? std::string(rest) + br + indent + std::string(close_brace)
                                    : std::string(open_brace) + br + indent + std::string(rest);
        return one_edit(format_message<diag::fix_brace_comment>(), line.text_at, line.end, lines,
                        applicability::certain);
    }
    if (!core.starts_with(close_brace)) return std::nullopt;
    if (!rest.starts_with(else_keyword)) return std::nullopt;
    std::string_view after = trim_blanks(rest.substr(else_keyword.size()));
    // "} else {" gives three lines and "} else" two, but in "} elsewhere" `after` is "where", and
    // nothing is offered.
    if (!after.empty() && after != open_brace) return std::nullopt;
    std::string br(text.line_break()), indent(line.indent());
    std::string lines = std::string(close_brace) + br + indent + std::string(else_keyword);
    if (!after.empty()) lines += br + indent + std::string(open_brace);
    return one_edit(format_message<diag::fix_split_else>(), line.text_at, line.end, lines, applicability::certain);
}

std::optional<source_fix> add_keyword_space(const source_text& text, std::size_t at) {
    fix_line line = line_at_offset(text, at);
    std::string_view written = line.text();
    // A line without the loop word in front is taken to have the conditional one, so the caller
    // must have found one of the two.
    std::string_view word =
        written.starts_with(spaceless(loop_keyword)) ? spaceless(loop_keyword) : spaceless(conditional_keyword);
    std::size_t after = line.text_at + word.size();
    // A tab or a lookalike right after the word gives way to the space, with all its bytes; before
    // anything else `replaced` is 0 and the space is inserted. Cutting the data at line.end keeps
    // the lookup within the line.
    std::size_t replaced =
        after < line.end && line.data[after] == '\t' ? 1 : lookalike_at(line.data.substr(0, line.end), after).size;
    return one_edit(format_message<diag::fix_add_space>(word), after, after + replaced, " ", applicability::certain);
}

std::optional<source_fix> indent_with_spaces(const source_text& text, std::size_t at) {
    return remove_before_keyword(text, at, format_message<diag::fix_indent_with_spaces>());
}

std::optional<source_fix> remove_lookalike_space(const source_text& text, std::size_t at) {
    return remove_before_keyword(text, at, format_message<diag::fix_remove_lookalike>());
}

std::optional<source_fix> lower_keyword(const source_text& text, std::size_t at) {
    fix_line line = line_at_offset(text, at);
    // The right spelling has as many bytes as the written word, so its size also says how much to
    // replace.
    std::string_view keyword = spaceless(miscased_keyword(line.text()));
    if (keyword.empty()) return std::nullopt;
    return one_edit(format_message<diag::fix_lower_keyword>(keyword), line.text_at, line.text_at + keyword.size(),
                    std::string(keyword), applicability::certain);
}

std::optional<source_fix> move_comment(source_text& text, std::size_t at, std::size_t mark) {
    fix_line line = line_at_offset(text, at);
    // The blanks before the comment go too, or they would trail the code. In "  go // why" the
    // mark is 5 and `cut` steps back to 4: [4, 11) goes, and "  // why" is inserted at 0.
    std::size_t cut = mark;
    while (cut > line.text_at && (line.data[cut - 1] == ' ' || line.data[cut - 1] == '\t')) --cut;
    std::string comment(trim_blanks(line.data.substr(mark, line.end - mark)));
    return source_fix{format_message<diag::fix_move_comment>(),
                      {{line.start, line.start, std::string(line.indent()) + comment + std::string(text.line_break())},
                       {cut, line.end, ""}},
                      applicability::suggested};
}

std::optional<source_fix> call_with_exec(const source_text& text, std::size_t at, std::size_t written,
                                         std::string_view name) {
    std::size_t start = text.text_start(at);
    std::string title = format_message<diag::fix_call_with_exec>(spaceless(exec_command));
    // A bare name stays and gets exec_command in front; "name()" is longer than `name`, so all
    // `written` bytes are replaced and the parentheses drop out.
    if (written == name.size())
        return one_edit(std::move(title), start, start, std::string(exec_command), applicability::suggested);
    return one_edit(std::move(title), start, start + written, std::string(exec_command) + std::string(name),
                    applicability::suggested);
}

std::optional<source_fix> trim_function_name(const source_text& text, std::size_t at, std::size_t from,
                                             std::string_view raw_name) {
    std::string_view name = trim_blanks(raw_name);
    // Blanks in front of the name would make from + name.size() the wrong place to cut, so
    // raw_name must begin with it. "bind_set " has 9 bytes and its name 8: the one byte at from +
    // 8 goes.
    bool ends_in_blanks = !name.empty() && raw_name.starts_with(name) && name.size() < raw_name.size();
    if (!ends_in_blanks || name.find_first_of(" \t") != std::string_view::npos ||
        text.text_of(at).size() <= header_keyword.size() + raw_name.size())
        return std::nullopt;  // a name of words, or one no parameter list follows
    return one_edit(format_message<diag::fix_trim_function_name>(), from + name.size(), from + raw_name.size(), "",
                    applicability::suggested);
}

std::optional<source_fix> unquote_name(const source_text& text, byte_range where) {
    std::string_view name = text.data.substr(where.from, where.to - where.from);
    if (name.size() < 3 || name.front() != '"' || name.back() != '"') return std::nullopt;
    std::string_view inner = name.substr(1, name.size() - 2);
    // "a b" keeps its quotes, while "ab" becomes ab.
    if (inner.find_first_of("\"$% \t") != std::string_view::npos) return std::nullopt;
    return one_edit(format_message<diag::fix_unquote_name>(), where.from, where.to, std::string(inner),
                    applicability::suggested);
}

// The accepted edits are kept by where they start; none meets another, so
// an edit can meet only the last one that starts at or before its end. The
// text is then built once, in source order, so that thousands of fixes in a
// large file cost one copy of it.
std::size_t apply_fixes(std::string& data, const std::vector<source_fix>& fixes, std::size_t* suggested,
                        std::vector<text_edit>* edits) {
    std::vector<const source_fix*> order;
    for (const source_fix& fix : fixes)
        if (!fix.edits.empty()) order.push_back(&fix);
    // Stable, so that of two fixes starting at the same place the one given first has the first
    // claim.
    std::stable_sort(order.begin(), order.end(),
                     [](const source_fix* a, const source_fix* b) { return a->edits[0].from < b->edits[0].from; });
    std::multimap<std::size_t, const text_edit*> accepted;
    // Touching counts as meeting: beside an accepted [10, 14), an edit that starts at 14 or ends
    // at 10 is refused, as is a second insertion at one offset.
    auto meets = [&](const text_edit& edit) {
        auto after = accepted.upper_bound(edit.to);
        return after != accepted.begin() && std::prev(after)->second->to >= edit.from;
    };
    std::size_t applied = 0;
    for (const source_fix* fix : order) {
        // A fix is taken whole or not at all, since half of a move would lose the comment or
        // double it. The edits within one fix are not compared, so they must be built without
        // overlap.
        if (std::any_of(fix->edits.begin(), fix->edits.end(), meets)) continue;
        for (const text_edit& edit : fix->edits) accepted.emplace(edit.from, &edit);
        ++applied;
        if (suggested && fix->kind == applicability::suggested) ++*suggested;
    }
    std::string out;
    out.reserve(data.size());
    std::size_t copied = 0;
    // `copied` is how far the old text is dealt with: the bytes up to the edit are copied, its
    // text is added, and what it replaces is skipped. An overlap would make from - copied wrap
    // around.
    for (const auto& [from, edit] : accepted) {
        if (edits) edits->push_back(*edit);
        out.append(data, copied, from - copied);
        out += edit->text;
        copied = edit->to;
    }
    out.append(data, copied);
    data = std::move(out);
    return applied;
}
