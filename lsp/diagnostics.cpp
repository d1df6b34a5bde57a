// The checker's diagnostics, published for each document as it changes.
#include "lsp/features.h"

#include "lsp/analysis.h"
#include "lsp/diagnostics.h"
#include "syntax/diagnostics.h"

lsp_diagnostic protocol_diagnostic(const source_map& map, const std::string& uri, const diagnostic& d,
                                   const std::string& reference) {
    std::string name(name_of(d));
    lsp_diagnostic out{map.range(d.where),
                       level_of(d) == severity::error ? diagnostic_severity::error : diagnostic_severity::warning,
                       name,
                       std::nullopt,
                       "blockcfg-check",
                       d.message,
                       {}};
    if (!reference.empty()) out.code_description = reference + "#" + name;
    for (const note& n : d.notes) out.related_information.push_back({{uri, map.range(n.where)}, n.message});
    return out;
}

publish_diagnostics_params publish_diagnostics(lsp_server& server, const std::string& uri, lsp_document& document) {
    const document_analysis& analysis = analysis_of(document, server.encoding);
    publish_diagnostics_params params{uri, document.version, {}};
    for (const diagnostic& d : analysis.checked.diagnostics)
        params.diagnostics.push_back(protocol_diagnostic(analysis.map, uri, d, server.diagnostic_reference));
    // An editor shows a few thousand at most; the last says what is left out.
    if (analysis.checked.more)
        params.diagnostics.push_back({analysis.map.range(0, 0),
                                      diagnostic_severity::information,
                                      std::nullopt,
                                      std::nullopt,
                                      "blockcfg-check",
                                      format_message<diag::lsp_more_diagnostics>(analysis.checked.more),
                                      {}});
    return params;
}
