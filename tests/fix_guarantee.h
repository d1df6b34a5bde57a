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

// A function's definitions, its nested blocks' included, and how many
// functions of the text bear its name.
struct translation {
    std::string definitions;
    int defined = 0;
};

// Each name's first function, by name.
inline std::map<std::string, translation> translations(const std::string& text) {
    outline blocks = outline_of(text);
    std::map<std::string, translation> out;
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
        translation& named = out[blocks.blocks[function].name];
        if (++named.defined == 1) named.definitions = definitions;
    }
    return out;
}

// What --fix makes of `text` (certain fixes only): a function none of
// whose lines had a diagnostic translates as before. Where the fixes let
// the translator read on to a second function of the same name, the
// first is compared, and the second must be reported.
inline std::string certain_fixes_keep_clean_functions(const std::string& text, const fixed_source& fixed) {
    if (fixed.text == text) return "";
    check_result checked = check_source(source_from_text(text));
    outline blocks = outline_of(text);
    std::map<std::string, translation> before = translations(text), after = translations(fixed.text);
    bool duplicate_reported = false;
    for (const diagnostic& d : fixed.result.diagnostics) duplicate_reported |= d.id == diag::duplicate_function;
    for (std::size_t function : blocks.functions) {
        const outline_block& block = blocks.blocks[function];
        if (block.close_at == outline_block::npos || before[block.name].defined != 1) continue;
        bool warned = false;
        for (const diagnostic& d : checked.diagnostics)
            warned =
                warned || (d.where.is_somewhere() && d.where.from >= block.opener_at && d.where.from <= block.close_at);
        if (warned) continue;
        auto now = after.find(block.name);
        if (now != after.end() && now->second.defined > 1 && !duplicate_reported)
            return "--fix revealed a second function '" + block.name + "' and nothing reports it";
        if (now == after.end() || now->second.definitions != before[block.name].definitions)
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
    return fix_guarantee_detail::certain_fixes_keep_clean_functions(text, fixed);
}
