#pragma once

// Advice a writer can follow, for the property test and the fuzz target: a
// correct script given one mistake writers make (a tab before a keyword or
// 'else', a keyword without its space or in capitals, an empty line before
// 'else', "} // end"), then fixed with --fix=suggested, translates byte for
// byte as the correct one, or a diagnostic remains; and where a note
// proposes deleting a '}' as one too many, deleting it gives an error still
// or the script meant, never a quiet script with another meaning.

#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "check/checker.h"
#include "check/fix_engine.h"
#include "lsp/outline.h"
#include "tests/translation_of.h"

namespace mistake_guarantee_detail {

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

inline std::string joined(const std::vector<std::string>& lines, std::size_t where, const std::string& instead) {
    std::string text;
    for (std::size_t n = 0; n < lines.size(); ++n)
        text += (n == where ? instead : lines[n]) + (n + 1 < lines.size() ? "\n" : "");
    return text;
}

// Each mistake a line of `lines` can take: where, and what the line becomes.
// Only lines the translator reads as what they are can be mistaken so: the
// control and "else" lines that open a block, and the "}" lines that close
// one (an "else" where no conditional came before is a statement anyway).
inline std::vector<std::pair<std::size_t, std::string>> mistakes_of(const std::vector<std::string>& lines,
                                                                    const std::string& text_of_lines) {
    outline blocks = outline_of(text_of_lines);
    std::set<std::size_t> openers, closers;
    for (const outline_block& block : blocks.blocks) {
        openers.insert(block.opener_at);
        if (block.close_at != outline_block::npos) closers.insert(block.close_at);
    }
    std::vector<std::pair<std::size_t, std::string>> mistakes;
    std::size_t offset = 0;
    for (std::size_t n = 0; n < lines.size(); offset += lines[n].size() + 1, ++n) {
        bool opens = openers.contains(offset), closes = closers.contains(offset);
        if (!opens && !closes) continue;
        std::string line = lines[n];
        std::string end = line.ends_with('\r') ? "\r" : "";
        if (!end.empty()) line.pop_back();
        std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
        std::string lead = line.substr(0, indent), text = line.substr(indent);
        for (std::string_view keyword : {"sp_sc_flow_if ", "sp_sc_flow_while "}) {
            if (!text.starts_with(keyword)) continue;
            std::string word(keyword.substr(0, keyword.size() - 1)), rest = text.substr(keyword.size());
            std::string upper = word;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            mistakes.push_back({n, lead + "\t" + text + end});
            mistakes.push_back({n, lead + word + "\t" + rest + end});
            mistakes.push_back({n, lead + upper + " " + rest + end});
        }
        if (text == "else") {
            mistakes.push_back({n, lead + "ELSE" + end});
            mistakes.push_back({n, lead + "\t" + text + end});
            if (n > 0) mistakes.push_back({n, end + "\n" + line + end});
        }
        if (text == "}" && closes) mistakes.push_back({n, line + " // end" + end});
    }
    return mistakes;
}

// The line starts where a note proposes deleting the '}' that stands there.
inline std::vector<std::size_t> deletions_proposed(const check_result& checked) {
    std::vector<std::size_t> at;
    for (const diagnostic& d : checked.diagnostics)
        for (const note& n : d.notes)
            if (n.message.ends_with(": it is probably one too many") && n.where.is_somewhere())
                at.push_back(line_start_at(checked.data, n.where.from));
    return at;
}

}  // namespace mistake_guarantee_detail

// What broke, or nothing: the correct script `intended` (one without a
// diagnostic) given its mistake number `choice` (modulo how many it can
// take); whether any was made goes to `made`, and whether the fixes mended
// it to `mended`.
inline std::string mistake_guarantee_broken(const std::string& intended, unsigned choice, bool* made = nullptr,
                                            bool* mended = nullptr) {
    using namespace mistake_guarantee_detail;
    if (made) *made = false;
    if (mended) *mended = false;
    if (!check_source(source_from_text(intended)).diagnostics.empty()) return "";
    std::vector<std::string> lines = lines_of(intended);
    std::vector<std::pair<std::size_t, std::string>> mistakes = mistakes_of(lines, intended);
    if (mistakes.empty()) return "";
    auto [where, mistaken] = mistakes[choice % mistakes.size()];
    std::string source = joined(lines, where, mistaken);
    if (made) *made = true;
    std::filesystem::path work = std::filesystem::temp_directory_path() / ("blockcfg-meant-" + process_tag());
    std::string meant = translation_of(work, intended);

    fixed_source fixed = fix_source(source, {}, {}, applicability::suggested);
    if (fixed.result.diagnostics.empty()) {
        if (mended) *mended = true;
        if (translation_of(work, fixed.text) != meant)
            return "the mistake\n" + source + "\nwas fixed into\n" + fixed.text + "\nwhich means something else";
    }
    check_result checked = check_source(source_from_text(source));
    std::vector<std::string> mistaken_lines = lines_of(source);
    for (std::size_t at : deletions_proposed(checked)) {
        std::size_t line = 0;
        for (std::size_t offset = 0; offset < at; ++line) offset += mistaken_lines[line].size() + 1;
        std::string deleted;
        for (std::size_t n = 0; n < mistaken_lines.size(); ++n)
            if (n != line) deleted += mistaken_lines[n] + (n + 1 < mistaken_lines.size() ? "\n" : "");
        std::string after = translation_of(work, deleted);
        if (after.starts_with("status 0\n") && after != meant)
            return "deleting the '}' a note calls one too many in\n" + source +
                   "\nmakes it translate with another meaning";
    }
    std::filesystem::remove_all(work);
    return "";
}
