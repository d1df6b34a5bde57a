// Formatting a document or a range of it, as blockcfg-fmt indents.
#include "lsp/features.h"

#include "format/formatter.h"
#include "format/indent_setting.h"
#include "lsp/file_uris.h"

namespace {

std::size_t leading_spaces(std::string_view line) { return std::min(line.find_first_not_of(' '), line.size()); }

// The formatter changes leading spaces only, so each edit replaces the
// leading spaces of one line and nothing else: a line end, CR LF or lone
// CR, is never part of an edit, and no editor can double one.
json formatting_edits(lsp_server& server, const json& params, bool whole) {
    const lsp_document& document = document_of(server.documents, params);
    // The options must be well formed, though their tab width is not used.
    if (params.contains("options") && params["options"].contains("tabSize"))
        integer_at(params["options"], "tabSize", 0, uinteger_max);
    std::optional<std::string> path = path_of_uri(document_uri(params));
    int indent = path ? editorconfig_indent(*path).value_or(server.indent) : server.indent;
    format_result formatted = format_source(document.text, indent);
    json edits = json::array();
    if (formatted.failure || !formatted.changed) return edits;
    document_view view(document.text, server.encoding);
    std::size_t from = whole ? 0 : view.offset(params.at("range").at("start"));
    std::size_t to = whole ? document.text.size() : view.offset(params.at("range").at("end"));
    std::string_view before = document.text, after = formatted.text;
    for (std::size_t at = 0; !before.empty();) {
        std::size_t old_end = std::min(before.find('\n'), before.size());
        std::size_t new_end = std::min(after.find('\n'), after.size());
        std::string_view old_line = before.substr(0, old_end), new_line = after.substr(0, new_end);
        std::size_t old_spaces = leading_spaces(old_line), new_spaces = leading_spaces(new_line);
        if (old_spaces != new_spaces && at + old_end >= from && at <= to)
            edits.push_back({{"range", view.range(at, at + old_spaces)}, {"newText", std::string(new_spaces, ' ')}});
        std::size_t step = std::min(old_end + 1, before.size());
        before.remove_prefix(step);
        after.remove_prefix(std::min(new_end + 1, after.size()));
        at += step;
    }
    return edits;
}

}  // namespace

json formatting(lsp_server& server, const json& params) { return formatting_edits(server, params, true); }

json range_formatting(lsp_server& server, const json& params) { return formatting_edits(server, params, false); }
