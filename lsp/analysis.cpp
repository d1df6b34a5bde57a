#include "lsp/analysis.h"

#include "check/checker.h"
#include "check/function_edit.h"
#include "check/statement_edit.h"
#include "syntax/source.h"

// The checker reads its own copy of the bytes: a check result keeps what
// it read, for the lines it points at.
document_analysis::document_analysis(const lsp_document& document, position_encoding encoding)
    : map(document, encoding), checked(check_source(source_from_text(map.source()), max_published, document.path)) {}

document_analysis::document_analysis(const lsp_document& document, position_encoding encoding, check_result followed)
    : map(document, encoding), checked(std::move(followed)) {}

std::optional<statement_edit> change_document(lsp_document& document, position_encoding encoding,
                                              const std::vector<text_document_content_change>& changes) {
    std::shared_ptr<document_analysis> before = document.analysis;
    bool one_edit =
        before && changes.size() == 1 && changes[0].range && before->map.reading == source_reading::editor_text;
    std::size_t from = 0, to = 0;
    if (one_edit) {
        from = before->map.editor.offset(changes[0].range->start);
        to = before->map.editor.offset(changes[0].range->end);
        if (to < from) std::swap(from, to);
    }
    std::optional<statement_edit> edit =
        one_edit ? plan_statement_edit(before->checked, from, to, changes[0].text) : std::nullopt;
    // The check is taken from the version before where nothing else reads
    // that version, which then goes before the text changes: the line
    // starts it shared are moved where they stand, not copied.
    std::optional<check_result> kept;
    if (one_edit && before.use_count() == 2) kept = std::move(before->checked);
    before.reset();
    document.analysis.reset();
    apply_changes(document, encoding, changes);
    if (!kept) return std::nullopt;
    check_result checked = std::move(*kept);
    if (edit) {
        follow_planned_edit(checked, *edit, changes[0].text);
    } else if (!follow_function_edit(checked, from, to, changes[0].text, max_published)) {
        return std::nullopt;  // checked anew when a feature asks
    }
    document.analysis = std::make_shared<document_analysis>(document, encoding, std::move(checked));
    return edit;
}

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
