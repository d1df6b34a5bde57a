#include "check/fixes.h"

#include <algorithm>
#include <map>

#include "check/checker.h"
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

fix_line line_at_offset(const source_text& text, std::size_t at) {
    std::string_view raw = text.raw(at);
    return {text.data, at, at + raw.size(), text.text_start(at)};
}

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
        return one_edit("Remove the empty line that detaches 'else'", detaching, next, "", applicability::certain);
    std::string moved(text.raw(detaching));
    moved += text.line_break();
    return source_fix{"Move the comment above the conditional",
                      {{conditional, conditional, moved}, {detaching, next, ""}},
                      applicability::certain};
}

std::optional<source_fix> split_brace_line(source_text& text, std::size_t at) {
    fix_line line = line_at_offset(text, at);
    std::string_view core = trim_blanks(line.text());
    if (core == open_brace || core == close_brace)
        return one_edit(std::string("Put '") + core.front() + "' alone on its line", line.text_at, line.end,
                        std::string(core), applicability::certain);
    if (!core.starts_with(close_brace)) return std::nullopt;
    std::string_view rest = trim_blanks(core.substr(1));
    if (!rest.starts_with(else_keyword)) return std::nullopt;
    std::string_view after = trim_blanks(rest.substr(else_keyword.size()));
    if (!after.empty() && after != open_brace) return std::nullopt;
    std::string br(text.line_break()), indent(line.indent());
    std::string lines = std::string(close_brace) + br + indent + std::string(else_keyword);
    if (!after.empty()) lines += br + indent + std::string(open_brace);
    return one_edit("Split '} else {' into lines of their own", line.text_at, line.end, lines, applicability::certain);
}

std::optional<source_fix> add_keyword_space(const source_text& text, std::size_t at) {
    fix_line line = line_at_offset(text, at);
    std::string_view written = line.text();
    std::string_view word = written.starts_with(bare(loop_keyword)) ? bare(loop_keyword) : bare(conditional_keyword);
    std::size_t after = line.text_at + word.size();
    std::size_t replaced =
        after < line.end && line.data[after] == '\t' ? 1 : lookalike_at(line.data.substr(0, line.end), after).size;
    return one_edit("Add the space after '" + std::string(word) + "'", after, after + replaced, " ",
                    applicability::certain);
}

std::optional<source_fix> indent_with_spaces(const source_text& text, std::size_t at) {
    return remove_before_keyword(text, at, "Indent with spaces");
}

std::optional<source_fix> remove_lookalike_space(const source_text& text, std::size_t at) {
    return remove_before_keyword(text, at, "Remove what looks like a space");
}

std::optional<source_fix> lower_keyword(const source_text& text, std::size_t at) {
    fix_line line = line_at_offset(text, at);
    std::string_view keyword = bare(miscased_keyword(line.text()));
    if (keyword.empty()) return std::nullopt;
    return one_edit("Write '" + std::string(keyword) + "' in lower case", line.text_at, line.text_at + keyword.size(),
                    std::string(keyword), applicability::certain);
}

std::optional<source_fix> move_comment(source_text& text, std::size_t at, std::size_t mark) {
    fix_line line = line_at_offset(text, at);
    std::size_t cut = mark;
    while (cut > line.text_at && (line.data[cut - 1] == ' ' || line.data[cut - 1] == '\t')) --cut;
    std::string comment(trim_blanks(line.data.substr(mark, line.end - mark)));
    return source_fix{"Move the comment to a line of its own",
                      {{line.start, line.start, std::string(line.indent()) + comment + std::string(text.line_break())},
                       {cut, line.end, ""}},
                      applicability::suggested};
}

std::optional<source_fix> call_with_exec(const source_text& text, std::size_t at, std::size_t written,
                                         std::string_view name) {
    std::size_t start = text.text_start(at);
    if (written == name.size())
        return one_edit("Call the function with 'sp_sc_exec_cvar'", start, start, "sp_sc_exec_cvar ",
                        applicability::suggested);
    return one_edit("Call the function with 'sp_sc_exec_cvar'", start, start + written,
                    "sp_sc_exec_cvar " + std::string(name), applicability::suggested);
}

std::optional<source_fix> unquote_name(const source_text& text, byte_range where) {
    std::string_view name = text.data.substr(where.from, where.to - where.from);
    if (name.size() < 3 || name.front() != '"' || name.back() != '"') return std::nullopt;
    std::string_view inner = name.substr(1, name.size() - 2);
    if (inner.find_first_of("\"$% \t") != std::string_view::npos) return std::nullopt;
    return one_edit("Remove the quotes around the name", where.from, where.to, std::string(inner),
                    applicability::suggested);
}

// The accepted edits are kept by where they start; none meets another, so
// an edit can meet only the last one that starts at or before its end. The
// text is then built once, in source order, so that thousands of fixes in a
// large file cost one copy of it.
std::size_t apply_fixes(std::string& data, const std::vector<source_fix>& fixes, std::size_t* suggested) {
    std::vector<const source_fix*> order;
    for (const source_fix& fix : fixes)
        if (!fix.edits.empty()) order.push_back(&fix);
    std::stable_sort(order.begin(), order.end(),
                     [](const source_fix* a, const source_fix* b) { return a->edits[0].from < b->edits[0].from; });
    std::multimap<std::size_t, const text_edit*> accepted;
    auto meets = [&](const text_edit& edit) {
        auto after = accepted.upper_bound(edit.to);
        return after != accepted.begin() && std::prev(after)->second->to >= edit.from;
    };
    std::size_t applied = 0;
    for (const source_fix* fix : order) {
        if (std::any_of(fix->edits.begin(), fix->edits.end(), meets)) continue;
        for (const text_edit& edit : fix->edits) accepted.emplace(edit.from, &edit);
        ++applied;
        if (suggested && fix->kind == applicability::suggested) ++*suggested;
    }
    std::string out;
    out.reserve(data.size());
    std::size_t copied = 0;
    for (const auto& [from, edit] : accepted) {
        out.append(data, copied, from - copied);
        out += edit->text;
        copied = edit->to;
    }
    out.append(data, copied);
    data = std::move(out);
    return applied;
}

namespace {

using kind_counts = std::map<diag, std::size_t>;

kind_counts count_kinds(const check_result& result) {
    kind_counts counts;
    for (const diagnostic& d : result.diagnostics) ++counts[d.id];
    return counts;
}

// Fewer diagnostics, and none of a kind more often.
bool is_better(const kind_counts& before, const kind_counts& after) {
    std::size_t total_before = 0, total_after = 0;
    for (auto [id, count] : before) total_before += count;
    for (auto [id, count] : after) {
        total_after += count;
        auto was = before.find(id);
        if (was == before.end() || was->second < count) return false;
    }
    return total_after < total_before;
}

// The translator reaches as many functions as before: a fix that moves a
// failure earlier (the diagnostics no more frequent, but the error now
// lines before where it stood) would lose the translation of the functions
// between. (A fix may rename one: quotes around a name.)
bool keeps_functions(const check_result& before, const check_result& after) {
    return after.names.headers.size() >= before.names.headers.size();
}

check_result check_text(const std::string& text, std::string_view path) {
    return check_source(source_from_text(text), static_cast<std::size_t>(-1), path);
}

// Fixes tried one at a time once a whole round gave something new; each
// costs a check of the whole source, so a round tries this many at most.
constexpr std::size_t single_tries = 64;

}  // namespace

fixed_source fix_source(std::string text, const std::set<std::string, std::less<>>& disabled, std::string_view path,
                        applicability most) {
    fixed_source out{std::move(text), 0, 0, {}};
    out.result = check_text(out.text, path);
    for (int round = 0; round < 16; ++round) {
        std::vector<source_fix> fixes;
        for (const diagnostic& d : out.result.diagnostics)
            if (level_of(d) == severity::warning && !disabled.contains(name_of(d)))
                for (const source_fix& fix : d.fixes)
                    if (fix.kind <= most) fixes.push_back(fix);
        if (fixes.empty()) break;
        kind_counts before = count_kinds(out.result);
        std::string candidate = out.text;
        std::size_t suggested = 0;
        std::size_t applied = apply_fixes(candidate, fixes, &suggested);
        check_result checked = check_text(candidate, path);
        if (is_better(before, count_kinds(checked)) && keeps_functions(out.result, checked)) {
            out.text = std::move(candidate);
            out.result = std::move(checked);
            out.fixes += applied;
            out.suggested += suggested;
            continue;
        }
        // Some fix of the round gives a new mistake: keep the others, one by
        // one from the end, each wholly before those kept, so that the
        // offsets of the ones still to try stay right.
        std::stable_sort(fixes.begin(), fixes.end(), [](const source_fix& a, const source_fix& b) {
            return a.edits.front().from > b.edits.front().from;
        });
        std::size_t kept = 0, tried = 0, limit = out.text.size() + 1;
        for (const source_fix& fix : fixes) {
            if (fix.edits.back().to >= limit || ++tried > single_tries) continue;
            candidate = out.text;
            apply_fixes(candidate, {fix});
            checked = check_text(candidate, path);
            if (!is_better(count_kinds(out.result), count_kinds(checked)) || !keeps_functions(out.result, checked))
                continue;
            out.text = std::move(candidate);
            out.result = std::move(checked);
            limit = fix.edits.front().from;
            ++kept;
            if (fix.kind == applicability::suggested) ++out.suggested;
        }
        out.fixes += kept;
        if (!kept) break;
    }
    return out;
}
