// Quick fixes: the fixes the checker attached to each warning, offered on
// the lines the editor asks about, and a directive that silences the
// warning on its line.
#include "lsp/features.h"

#include "check/directives.h"
#include "check/invisibles.h"
#include "lsp/analysis.h"
#include "lsp/diagnostics.h"
#include "syntax/keywords.h"

namespace {

// "// blockcfg-check: disable=NAME" on a line of its own above the warned
// line, at its indentation; none where a comment there would change how
// the lines read or what it silences: before a '{' (it must follow its
// opener) or an 'else' (it must follow its conditional's '}'), a tab or a
// lookalike of a space before them included, and at or above the first
// function's header, where a directive silences the warning in the whole
// file.
std::optional<code_action> disable_on_line(const lsp_diagnostic& shown, const source_map& map, const std::string& uri,
                                           const diagnostic& d, std::size_t start, std::size_t end,
                                           std::size_t first_header) {
    const document_view& view = map.editor;
    std::string_view line = view.text.substr(start, end - start);
    std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
    std::string_view rest = line.substr(skip_blanks_and_lookalikes(line, indent));
    if (rest.starts_with(open_brace) || rest.starts_with(else_keyword) || d.id == diag::bad_directive ||
        start <= first_header)
        return std::nullopt;
    bool crlf = end < view.text.size() && view.text[end] == '\r';
    std::string name(name_of(d));
    std::string directive =
        std::string(indent, ' ') + std::string(directive_mark) + " disable=" + name + (crlf ? "\r\n" : "\n");
    return code_action{format_message<diag::lsp_disable_on_line>(name),
                       "quickfix",
                       {shown},
                       false,
                       {{{uri, {{view.range(start, start), directive}}}}}};
}

}  // namespace

std::vector<code_action> code_actions(lsp_server& server, const code_action_params& params) {
    const std::string& uri = params.text_document.uri;
    lsp_document& document = document_of(server.documents, uri);
    const document_analysis& analysis = analysis_of(document, server.encoding);
    const source_map& map = analysis.map;
    const document_view& view = map.editor;
    std::size_t from = view.offset(params.range.start);
    std::size_t to = view.offset(params.range.end);
    note_locator locate = workspace_locator(server);
    const std::vector<function_header>& headers = analysis.checked.names.headers;
    std::size_t first_header = headers.empty() ? view.text.size() : map.line_around(headers.front().at).first;
    std::vector<code_action> actions;
    for (const diagnostic& d : diagnostics_of(server, uri, document)) {
        if (level_of(d) != severity::warning) continue;
        auto [start, end] = map.line_around(d.where.is_somewhere() ? d.where.from : 0);
        if (end < from || start > to) continue;
        // The diagnostic as it was published, which clients compare.
        lsp_diagnostic shown = protocol_diagnostic(server, map, uri, d, locate);
        for (const source_fix& repair : d.fixes) {
            std::optional<std::vector<lsp_text_edit>> edits = map.edits_of(repair);
            if (!edits) continue;
            // Certain fixes are preferred: an editor may apply them alone.
            actions.push_back({repair.title,
                               "quickfix",
                               {shown},
                               repair.kind == applicability::certain,
                               {{{uri, std::move(*edits)}}}});
        }
        if (std::optional<code_action> silence = disable_on_line(shown, map, uri, d, start, end, first_header))
            actions.push_back(std::move(*silence));
    }
    return actions;
}
