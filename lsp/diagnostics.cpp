// The checker's diagnostics, published for each document as it changes.
#include "lsp/features.h"

#include <algorithm>

#include "check/checker.h"
#include "syntax/source.h"

std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// A place in the text checked with the mark, as the editor's text has it
// without: what stood on the mark stands at the start.
void shift_past_mark(byte_range& where) {
    if (!where.is_somewhere()) return;
    std::size_t mark = byte_order_mark.size();
    where.from = where.from > mark ? where.from - mark : 0;
    where.to = std::max(where.from + 1, where.to > mark ? where.to - mark : 0);
}

// A fix of the text checked with the mark, for the editor's text; none
// where it would change the mark.
void shift_fixes(std::vector<source_fix>& fixes) {
    std::size_t mark = byte_order_mark.size();
    std::erase_if(fixes, [&](const source_fix& fix) {
        return std::any_of(fix.edits.begin(), fix.edits.end(), [&](const text_edit& e) { return e.from < mark; });
    });
    for (source_fix& fix : fixes)
        for (text_edit& edit : fix.edits) edit.from -= mark, edit.to -= mark;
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
        shift_past_mark(d.where);
        for (note& n : d.notes) shift_past_mark(n.where);
        shift_fixes(d.fixes);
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
