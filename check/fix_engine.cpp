#include "check/fix_engine.h"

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
