// Quick fixes: the fixes the checker attached to each warning, offered on
// the lines the editor asks about.
#include "lsp/features.h"

#include "lsp/analysis.h"
#include "lsp/diagnostics.h"

std::vector<code_action> code_actions(lsp_server& server, const code_action_params& params) {
    const std::string& uri = params.text_document.uri;
    lsp_document& document = document_of(server.documents, uri);
    const document_analysis& analysis = analysis_of(document, server.encoding);
    const document_view& view = analysis.view;
    std::size_t from = view.offset(params.range.start);
    std::size_t to = view.offset(params.range.end);
    std::vector<code_action> actions;
    for (const diagnostic& d : analysis.checked.diagnostics) {
        if (level_of(d) != severity::warning) continue;
        auto [start, end] = view.line_around(d.where.is_somewhere() ? d.where.from : 0);
        if (end < from || start > to) continue;
        for (const source_fix& repair : d.fixes) {
            std::vector<lsp_text_edit> edits;
            for (const text_edit& edit : repair.edits) edits.push_back({view.range(edit.from, edit.to), edit.text});
            // Certain fixes are preferred: an editor may apply them alone.
            actions.push_back({repair.title,
                               "quickfix",
                               {protocol_diagnostic(view, uri, d)},
                               repair.kind == applicability::certain,
                               {{{uri, edits}}}});
        }
    }
    return actions;
}
