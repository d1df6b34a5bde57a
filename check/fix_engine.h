#pragma once

// The engine of `blockcfg-check --fix`: it checks the source, applies the
// fixes the checks attached to their warnings, and checks again, round by
// round, keeping only what leaves the script better. It stands above both
// the checker and the fixes: the checks build fixes, the engine alone
// applies them.

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "check/check_result.h"

struct fixed_source {
    std::string text;
    std::size_t fixes = 0;      // applied
    std::size_t suggested = 0;  // of them, only suggested
    check_result result;        // of the text with them
    // The translator reads further into the fixed text than into the
    // original: its failure went, or stands later. What the failure hid
    // may show then, and count as new.
    bool reads_further = false;
};

// Applies every fix up to `most` whose warning is not among `disabled` (by
// name), in rounds until none is left, keeping a round's fixes only where
// the translator then reads further (a failure weighs above any warning),
// or stops where it did with fewer diagnostics and none of a kind more
// often than before: a fix never trades one mistake for another of its
// weight. `text` is the whole file; what follows its end of input is kept.
// The result's diagnostics are of the fixed text, checked as the file at
// `path` when one is given. Only certain fixes are applied unless `most` is
// applicability::suggested.
fixed_source fix_source(std::string text, const std::set<std::string, std::less<>>& disabled = {},
                        std::string_view path = {}, applicability most = applicability::certain);

// As fix_source, for a text already checked: `checked` is its check.
fixed_source fix_source(std::string text, check_result checked, const std::set<std::string, std::less<>>& disabled,
                        std::string_view path, applicability most);

// Whether a check holds a fix that fix_source would try: a file without
// one needs neither a copy nor a second check.
bool has_fixes(const check_result& checked, const std::set<std::string, std::less<>>& disabled, applicability most);
