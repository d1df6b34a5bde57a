#pragma once

// The repairs of warnings that have one obvious repair, as byte edits of the
// source: the language server offers each as a quick fix, and
// `blockcfg-check --fix` applies those that leave no new diagnostic.

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check/diagnostic.h"
#include "syntax/source_lines.h"

// Replaces the bytes [from, to) of the source by `text`.
struct text_edit {
    std::size_t from;
    std::size_t to;
    std::string text;
};

struct source_fix {
    std::string title;
    std::vector<text_edit> edits;  // in source order, none overlapping
};

// The repair of `d` in `data` (the source up to its end of input), if it
// has one there.
std::optional<source_fix> fix_of(std::string_view data, const line_index& lines, const diagnostic& d);

// `data` with the fixes applied, in source order; a fix whose edits meet
// one already applied is left out. The result counts the fixes applied.
std::size_t apply_fixes(std::string& data, const std::vector<source_fix>& fixes);

struct fixed_source {
    std::string text;
    std::size_t fixes = 0;       // applied
    check_result result;         // of the text with them
};

// Applies every fix whose warning is not among `disabled` (by name), in
// rounds until none is left, keeping a round's fixes only where the source
// then gives no diagnostic of a kind more often than before: a fix never
// trades one mistake for another. `text` is the whole file; what follows
// its end of input is kept. The result's diagnostics are of the fixed text,
// checked as the file at `path` when one is given.
fixed_source fix_source(std::string text, const std::set<std::string, std::less<>>& disabled = {},
                        std::string_view path = {});
