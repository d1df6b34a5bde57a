// Quick fixes: the edit that repairs a warning with one obvious repair.
#include "lsp/features.h"

#include "check/fixes.h"

namespace {

json edits_of(const document_view& view, const source_fix& fix) {
    json edits = json::array();
    for (const text_edit& edit : fix.edits)
        edits.push_back({{"range", view.range(edit.from, edit.to)}, {"newText", edit.text}});
    return edits;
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
        auto [start, end] = view.line_around(d.where.is_somewhere() ? d.where.from : 0);
        if (end < from || start > to) continue;
        for (const source_fix& repair : d.fixes)
            actions.push_back({{"title", repair.title},
                               {"kind", "quickfix"},
                               {"diagnostics", json::array({protocol_diagnostic(view, uri, d)})},
                               {"isPreferred", true},
                               {"edit", {{"changes", {{uri, edits_of(view, repair)}}}}}});
    }
    return actions;
}
