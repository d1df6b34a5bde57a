// The checker's diagnostics, published for each document as it changes.
#include "lsp/features.h"

#include "check/checker.h"
#include "syntax/source.h"

std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

check_result diagnostics_of(const document_view& view) {
    return check_source(source_from_text(view.text), max_published);
}

json protocol_diagnostic(const document_view& view, const std::string& uri, const diagnostic& d) {
    json related = json::array();
    for (const note& n : d.notes)
        related.push_back({{"location", {{"uri", uri}, {"range", view.range(n.where)}}}, {"message", n.message}});
    json result = {{"range", view.range(d.where)},
                   {"severity", level_of(d) == severity::error ? 1 : 2},
                   {"code", name_of(d)},
                   {"source", "blockcfg-check"},
                   {"message", d.message}};
    if (!related.empty()) result["relatedInformation"] = related;
    return result;
}

json publish_diagnostics(const lsp_server& server, const std::string& uri, const lsp_document& document) {
    document_view view(document.text, server.encoding);
    json list = json::array();
    check_result checked = diagnostics_of(view);
    for (const diagnostic& d : checked.diagnostics) list.push_back(protocol_diagnostic(view, uri, d));
    // An editor shows a few thousand at most; the last says what is left out.
    if (checked.more)
        list.push_back({{"range", view.range(0, 0)},
                        {"severity", 3},
                        {"source", "blockcfg-check"},
                        {"message", std::to_string(checked.more) + " more warnings are not shown; blockcfg-check lists them all"}});
    return {{"jsonrpc", "2.0"},
            {"method", "textDocument/publishDiagnostics"},
            {"params", {{"uri", uri}, {"version", document.version}, {"diagnostics", list}}}};
}
