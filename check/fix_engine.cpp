#include "check/fix_engine.h"

#include <algorithm>
#include <map>

#include "check/checker.h"
#include "check/fixes.h"
#include "syntax/source.h"

namespace {

using kind_counts = std::map<diag, std::size_t>;

kind_counts count_kinds(const check_result& result) {
    kind_counts counts;
    for (const diagnostic& d : result.diagnostics) ++counts[d.id];
    return counts;
}

// Fewer diagnostics, and none of a kind more often.
bool fewer(const kind_counts& before, const kind_counts& after) {
    std::size_t total_before = 0, total_after = 0;
    for (auto [id, count] : before) total_before += count;
    for (auto [id, count] : after) {
        total_after += count;
        auto was = before.find(id);
        if (was == before.end() || was->second < count) return false;
    }
    return total_after < total_before;
}

constexpr std::size_t past_the_end = static_cast<std::size_t>(-1);

// How far the translator reads a text: to where it fails, or past its end.
std::size_t reach_of(const check_result& result) {
    for (const diagnostic& d : result.diagnostics)
        if (level_of(d) == severity::error) return d.where.is_somewhere() ? d.where.from : 0;
    return past_the_end;
}

// Offsets of the text after `edits` (in source order), in the text before
// them, asked for in increasing order, so that a walk over many places
// costs one pass over the edits; one inside an edit's new text stands where
// the edit began.
struct offsets_before {
    const std::vector<text_edit>& edits;
    std::size_t next = 0, grown = 0, shrunk = 0;  // what the edits passed added and removed

    std::size_t operator()(std::size_t at) {
        for (; next < edits.size(); ++next) {
            const text_edit& edit = edits[next];
            std::size_t from = edit.from + grown - shrunk;
            if (at < from) break;
            if (at < from + edit.text.size()) return edit.from;
            grown += edit.text.size();
            shrunk += edit.to - edit.from;
        }
        return at + shrunk - grown;
    }
};

// Every function the translator reached in the text before the fixes
// stands as a function still, where it stood: a fix may rename one (quotes
// around a name), but never lose one, nor take it into another's block,
// as opening a block that never opened can.
bool keeps_functions(const check_result& before, const check_result& after, const std::vector<text_edit>& edits) {
    const std::vector<function_header>& now = after.names.headers;
    offsets_before offset{edits};
    std::size_t j = 0, at = 0;
    for (const function_header& header : before.names.headers) {
        while (j < now.size() && (at = offset(now[j].at)) < header.at) ++j;
        if (j == now.size() || at != header.at) return false;
    }
    return true;
}

enum class verdict { worse, no_better, fewer, further };

// What the fixes `edits` make of `before`. The translator reading further
// is better whatever warnings it now shows: an error weighs above any
// warning. Stopping earlier, or losing a function, is worse; stopping where
// it did, fewer diagnostics and none of a kind more often is better.
verdict compare(const check_result& before, const check_result& after, const std::vector<text_edit>& edits) {
    if (!keeps_functions(before, after, edits)) return verdict::worse;
    std::size_t was = reach_of(before), now = reach_of(after);
    if (now != past_the_end) now = offsets_before{edits}(now);
    if (now != was) return now > was ? verdict::further : verdict::worse;
    return fewer(count_kinds(before), count_kinds(after)) ? verdict::fewer : verdict::no_better;
}

bool is_better(verdict v) { return v == verdict::fewer || v == verdict::further; }

check_result check_text(const std::string& text, std::string_view path) {
    return check_source(source_from_text(text), static_cast<std::size_t>(-1), path);
}

// Fixes tried one at a time once a whole round gave something new; each
// costs a check of the whole source, so a round tries this many at most.
constexpr std::size_t single_tries = 64;

// The bytes the rounds may check, all told: a mistake that stops the
// translator hides those after it, so that mending a script takes a round
// for each, and a script of many such would cost as many checks of the
// whole. Far more than any written script takes (a thousand rounds of a
// 64 KB script); past it, what is left is reported and a second --fix
// goes on.
std::size_t check_budget(std::size_t size) { return std::max<std::size_t>(std::size_t{64} << 20, 64 * size); }

}  // namespace

namespace {

bool tried(const diagnostic& d, const source_fix& fix, const std::set<std::string, std::less<>>& disabled,
           applicability most) {
    return level_of(d) == severity::warning && fix.kind <= most && !disabled.contains(name_of(d));
}

// Rounds of the fixes up to `most`, until none is left or none helps.
void fix_rounds(fixed_source& out, const std::set<std::string, std::less<>>& disabled, std::string_view path,
                applicability most) {
    // Each round that is kept is better than the last: the translator
    // reads further, or as far with fewer diagnostics; so the rounds end,
    // and they go on until none is left or none helps.
    std::size_t budget = check_budget(out.text.size());
    auto spend = [&](const std::string& text) {
        budget -= std::min(budget, text.size() + 1);
        return budget > 0;
    };
    while (spend(out.text)) {
        std::vector<source_fix> fixes;
        for (const diagnostic& d : out.result.diagnostics)
            for (const source_fix& fix : d.fixes)
                if (tried(d, fix, disabled, most)) fixes.push_back(fix);
        if (fixes.empty()) break;
        std::string candidate = out.text;
        std::size_t suggested = 0;
        std::vector<text_edit> edits;
        std::size_t applied = apply_fixes(candidate, fixes, &suggested, &edits);
        check_result checked = check_text(candidate, path);
        if (verdict v = compare(out.result, checked, edits); is_better(v)) {
            out.reads_further = out.reads_further || v == verdict::further;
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
            if (fix.edits.back().to >= limit || ++tried > single_tries || !spend(out.text)) continue;
            candidate = out.text;
            edits.clear();
            apply_fixes(candidate, {fix}, nullptr, &edits);
            checked = check_text(candidate, path);
            verdict v = compare(out.result, checked, edits);
            if (!is_better(v)) continue;
            out.reads_further = out.reads_further || v == verdict::further;
            out.text = std::move(candidate);
            out.result = std::move(checked);
            limit = fix.edits.front().from;
            ++kept;
            if (fix.kind == applicability::suggested) ++out.suggested;
        }
        out.fixes += kept;
        if (!kept) break;
    }
}

}  // namespace

fixed_source fix_source(std::string text, const std::set<std::string, std::less<>>& disabled, std::string_view path,
                        applicability most) {
    check_result checked = check_text(text, path);
    return fix_source(std::move(text), std::move(checked), disabled, path, most);
}

fixed_source fix_source(std::string text, check_result checked, const std::set<std::string, std::less<>>& disabled,
                        std::string_view path, applicability most) {
    fixed_source out{std::move(text), 0, 0, std::move(checked)};
    // The certain fixes first, until none is left: they mend the structure
    // (a block that never opened, an 'else' cut off), and a likely reading
    // of a line made before they did may read a mistake that is gone then,
    // as a call of a block that had not opened yet.
    fix_rounds(out, disabled, path, applicability::certain);
    if (most == applicability::suggested) fix_rounds(out, disabled, path, applicability::suggested);
    return out;
}

bool has_fixes(const check_result& checked, const std::set<std::string, std::less<>>& disabled, applicability most) {
    for (const diagnostic& d : checked.diagnostics)
        for (const source_fix& fix : d.fixes)
            if (tried(d, fix, disabled, most)) return true;
    return false;
}
