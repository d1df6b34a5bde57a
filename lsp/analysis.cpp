#include "lsp/analysis.h"

#include "check/checker.h"
#include "syntax/source.h"

// The checker reads its own copy of the bytes: a check result keeps what
// it read, for the lines it points at.
document_analysis::document_analysis(const lsp_document& document, position_encoding encoding)
    : map(document, encoding), checked(check_source(source_from_text(map.source()), max_published, document.path)) {}

document_analysis& analysis_of(lsp_document& document, position_encoding encoding) {
    if (!document.analysis) document.analysis = std::make_shared<document_analysis>(document, encoding);
    return *document.analysis;
}

// The blocks stand in the source's bytes, which the analysis holds or the
// document keeps; a hidden mark makes the translator refuse the first line,
// so that none stands then.
const outline& blocks_of(lsp_document& document, position_encoding encoding) {
    document_analysis& analysis = analysis_of(document, encoding);
    if (!analysis.blocks) analysis.blocks = outline_of(analysis.map.source());
    return *analysis.blocks;
}

const script_index& names_of(lsp_document& document, position_encoding encoding) {
    document_analysis& analysis = analysis_of(document, encoding);
    if (!analysis.names) analysis.names = index_script(analysis.map.source());
    return *analysis.names;
}
