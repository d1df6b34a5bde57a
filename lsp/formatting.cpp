// Formatting a document or a range of it, as blockcfg-fmt indents.
#include "lsp/features.h"

#include <algorithm>

#include "format/formatter.h"

namespace {

// One edit per line whose indentation changes, limited to the lines that
// meet [from, to].
json formatting_edits(lsp_server& server, const json& params, bool whole) {
    const lsp_document& document = document_of(server.documents, params);
    int indent = 2;
    if (params.contains("options") && params["options"].contains("tabSize"))
        indent = static_cast<int>(std::clamp<long long>(integer_at(params["options"], "tabSize", 0, uinteger_max), 0, 16));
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
        if (old_line != new_line && at + old_end >= from && at <= to)
            edits.push_back({{"range", view.range(at, at + old_end)}, {"newText", std::string(new_line)}});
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
