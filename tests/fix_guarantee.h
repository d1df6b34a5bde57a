#pragma once

// What --fix promises, for the property test and the fuzz target: the
// translator reads further into the fixed text, or no kind of diagnostic
// is more frequent after the fixes than before and a fix that is applied
// removes a diagnostic; fixing the result again changes nothing, and the
// certain fixes never change the translation of a function that had no
// diagnostic.

#include <map>
#include <string>
#include <vector>

#include "check/checker.h"
#include "check/fix_engine.h"
#include "lsp/outline.h"

namespace fix_guarantee_detail {

// Each function's definitions, its nested blocks' included, by name; a
// name defined twice is left out.
inline std::map<std::string, std::string> translations(const std::string& text) {
    outline blocks = outline_of(text);
    std::map<std::string, std::string> out;
    std::map<std::string, int> seen;
    for (std::size_t function : blocks.functions) {
        std::string definitions;
        std::vector<std::size_t> pending{function};
        while (!pending.empty()) {
            const outline_block& block = blocks.blocks[pending.back()];
            pending.pop_back();
            definitions += block.close_at == outline_block::npos ? "(open)" : definition_lines(block);
            for (auto child = block.children.rbegin(); child != block.children.rend(); ++child)
                pending.push_back(*child);
        }
        const std::string& name = blocks.blocks[function].name;
        if (++seen[name] == 1)
            out[name] = definitions;
        else
            out.erase(name);
    }
    return out;
}

// What --fix makes of `text` (certain fixes only): a function none of
// whose lines had a diagnostic translates as before.
inline std::string certain_fixes_keep_clean_functions(const std::string& text, const std::string& fixed) {
    if (fixed == text) return "";
    check_result checked = check_source(source_from_text(text));
    outline blocks = outline_of(text);
    std::map<std::string, std::string> before = translations(text), after = translations(fixed);
    for (std::size_t function : blocks.functions) {
        const outline_block& block = blocks.blocks[function];
        if (block.close_at == outline_block::npos || !before.contains(block.name)) continue;
        bool warned = false;
        for (const diagnostic& d : checked.diagnostics)
            warned =
                warned || (d.where.is_somewhere() && d.where.from >= block.opener_at && d.where.from <= block.close_at);
        if (warned) continue;
        auto now = after.find(block.name);
        if (now == after.end() || now->second != before[block.name])
            return "--fix changed the translation of function '" + block.name + "', which had no diagnostic";
    }
    return "";
}

}  // namespace fix_guarantee_detail

inline std::string fix_guarantee_broken(const std::string& text) {
    fixed_source fixed = fix_source(text);
    std::map<diag, long> counts;
    long before = 0, after = 0, errors_before = 0, errors_after = 0;
    for (const diagnostic& d : check_source(source_from_text(text)).diagnostics)
        ++counts[d.id], ++before, errors_before += level_of(d) == severity::error;
    for (const diagnostic& d : fixed.result.diagnostics) {
        ++after;
        errors_after += level_of(d) == severity::error;
        if (--counts[d.id] < 0 && !fixed.reads_further)
            return "a fix gave a new " + std::string(kind_of(d.id).name) + ": " + d.message;
    }
    if (fixed.reads_further && errors_before == 0) return "fixes of a script that translates read further";
    if (errors_after > errors_before) return "fixes made the translator fail";
    if (fixed.fixes > 0 && after >= before && !fixed.reads_further) return "fixes were applied and no diagnostic went";
    if (fix_source(fixed.text).fixes != 0) return "fixing the fixed text changed it again";
    return fix_guarantee_detail::certain_fixes_keep_clean_functions(text, fixed.text);
}
