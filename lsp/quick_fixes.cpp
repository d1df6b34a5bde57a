// Quick fixes: the edit that repairs a warning with one obvious repair.
#include "lsp/features.h"

#include <optional>

#include "syntax/keywords.h"

namespace {

std::string line_break_of(std::string_view text) { return text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n"; }

std::string_view skip_blanks(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
    return text;
}

using fix = std::optional<std::pair<std::string, json>>;

// The line of a diagnostic: where it starts and ends, its indentation and
// its text past that.
struct fix_line {
    const document_view& view;
    std::size_t start, end;
    std::string indent;
    std::string_view text;

    json edit(std::size_t from, std::size_t to, std::string replacement) const {
        return json{{"range", view.range(from, to)}, {"newText", std::move(replacement)}};
    }
};

fix remove_detaching_line(const fix_line& line, const diagnostic& d) {
    if (d.notes.empty()) return std::nullopt;
    const document_view& view = line.view;
    std::size_t detach = view.offset_at(d.notes[0].where.line, 1);
    std::size_t next = d.notes[0].where.line < view.lines.starts.size() ? view.lines.starts[d.notes[0].where.line]
                                                                         : view.text.size();
    return std::pair{std::string("Remove the line that detaches 'else'"), json::array({line.edit(detach, next, "")})};
}

fix split_brace_line(const fix_line& line) {
    std::string_view text = line.text;
    std::string_view core = text.substr(0, text.find_last_not_of(" \t") + 1);
    if (core.starts_with(close_brace)) {
        std::string_view rest = skip_blanks(core.substr(1));
        if (rest.starts_with(else_keyword)) {
            std::string_view after = skip_blanks(rest.substr(else_keyword.size()));
            if (after.empty() || after == open_brace) {
                std::string br = line_break_of(line.view.text);
                std::string lines = std::string(close_brace) + br + line.indent + std::string(else_keyword);
                if (!after.empty()) lines += br + line.indent + std::string(open_brace);
                return std::pair{std::string("Split '} else {' into lines of their own"),
                                 json::array({line.edit(line.start + line.indent.size(), line.end, lines)})};
            }
        }
    }
    if (text.starts_with('\t')) {
        std::size_t blanks = text.find_first_not_of(" \t");
        if (blanks != std::string_view::npos && (text[blanks] == '}' || text[blanks] == '{'))
            return std::pair{std::string("Replace the tab before '") + text[blanks] + "' by spaces",
                             json::array({line.edit(line.start, line.start + line.indent.size() + blanks,
                                                    line.indent + "  ")})};
    }
    return std::nullopt;
}

fix add_keyword_space(const fix_line& line) {
    std::string_view word = line.text.starts_with(bare(loop_keyword)) ? bare(loop_keyword) : bare(conditional_keyword);
    std::size_t keyword_end = line.start + line.indent.size() + word.size();
    bool tab = keyword_end < line.end && line.view.text[keyword_end] == '\t';
    return std::pair{"Add the space after '" + std::string(word) + "'",
                     json::array({line.edit(keyword_end, keyword_end + (tab ? 1 : 0), " ")})};
}

fix quick_fix(const document_view& view, const diagnostic& d) {
    if (!kind_of(d.id).has_fix) return std::nullopt;
    auto [start, end] = view.line_around(view.offset_at(d.where.line, 1));
    std::string_view whole = view.text.substr(start, end - start);
    std::size_t text_at = whole.find_first_not_of(' ');
    fix_line line{view, start, end, std::string(whole.substr(0, std::min(text_at, whole.size()))),
                  text_at == std::string_view::npos ? std::string_view() : whole.substr(text_at)};
    switch (d.id) {
    case diag::detached_else: return remove_detaching_line(line, d);
    case diag::brace_statement: return split_brace_line(line);
    case diag::keyword_space: return add_keyword_space(line);
    default: return std::nullopt;
    }
}

}  // namespace

json code_actions(lsp_server& server, const json& params) {
    const lsp_document& document = document_of(server.documents, params);
    std::string uri = document_uri(params);
    document_view view(document.text, server.encoding);
    std::size_t from = view.offset(params.at("range").at("start"));
    std::size_t to = view.offset(params.at("range").at("end"));
    json actions = json::array();
    for (const diagnostic& d : diagnostics_of(view).diagnostics) {
        if (level_of(d) != severity::warning) continue;
        auto [start, end] = view.line_around(view.offset_at(d.where.line, 1));
        if (end < from || start > to) continue;
        fix repair = quick_fix(view, d);
        if (!repair) continue;
        actions.push_back({{"title", repair->first},
                           {"kind", "quickfix"},
                           {"diagnostics", json::array({protocol_diagnostic(view, uri, d)})},
                           {"isPreferred", true},
                           {"edit", {{"changes", {{uri, repair->second}}}}}});
    }
    return actions;
}
