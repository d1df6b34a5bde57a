// The checker's diagnostics, published for each document as it changes.
#include "lsp/features.h"

#include <algorithm>

#include "check/checker.h"
#include "syntax/source.h"

std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Columns of the first line, checked with the mark, as the editor's text
// has them without it.
void shift_first_line(location& where) {
    if (where.line != 1) return;
    where.column = where.column > byte_order_mark.size() ? where.column - byte_order_mark.size() : 1;
    where.end_column = std::max(where.column + 1, where.end_column > byte_order_mark.size()
                                                      ? where.end_column - byte_order_mark.size()
                                                      : 1);
}

}  // namespace

// Where the file on disk begins with a byte order mark that the editor
// hides, the text is checked with it, as the translator will read the file.
check_result diagnostics_of(const document_view& view, bool hidden_byte_order_mark) {
    if (!hidden_byte_order_mark || view.text.starts_with(byte_order_mark))
        return check_source(source_from_text(view.text), max_published);
    std::string marked(byte_order_mark);
    marked += view.text;
    check_result result = check_source(source_from_text(marked), max_published);
    for (diagnostic& d : result.diagnostics) {
        shift_first_line(d.where);
        for (note& n : d.notes) shift_first_line(n.where);
    }
    result.data = std::string(view.text);
    return result;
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
    check_result checked = diagnostics_of(view, document.hidden_byte_order_mark);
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
