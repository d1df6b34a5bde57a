#pragma once

// What --fix promises, for the property test and the fuzz target: no kind
// of diagnostic is more frequent after the fixes than before, a fix that is
// applied removes a diagnostic, and fixing the result again changes nothing.

#include <map>
#include <string>

#include "check/checker.h"
#include "check/fixes.h"

inline std::string fix_guarantee_broken(const std::string& text) {
    fixed_source fixed = fix_source(text);
    std::map<diag, long> counts;
    long before = 0, after = 0;
    for (const diagnostic& d : check_source(source_from_text(text)).diagnostics) ++counts[d.id], ++before;
    for (const diagnostic& d : fixed.result.diagnostics) {
        ++after;
        if (--counts[d.id] < 0) return "a fix gave a new " + std::string(kind_of(d.id).name) + ": " + d.message;
    }
    if (fixed.fixes > 0 && after >= before) return "fixes were applied and no diagnostic went";
    if (fix_source(fixed.text).fixes != 0) return "fixing the fixed text changed it again";
    return "";
}
