#include "lsp/analysis.h"

#include <algorithm>
#include <string_view>

#include "check/checker.h"
#include "syntax/source.h"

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

bool reads_a_hidden_mark(const lsp_document& document) {
    return document.hidden_byte_order_mark && !document.text.starts_with(byte_order_mark);
}

check_result check_as_translated(const lsp_document& document) {
    if (!reads_a_hidden_mark(document)) return check_source(source_from_text(document.text), max_published);
    std::string marked(byte_order_mark);
    marked += document.text;
    check_result result = check_source(source_from_text(marked), max_published);
    for (diagnostic& d : result.diagnostics) {
        shift_past_mark(d.where);
        for (note& n : d.notes) shift_past_mark(n.where);
        shift_fixes(d.fixes);
    }
    result.data = document.text.substr(0, input_end(document.text));
    return result;
}

}  // namespace

document_analysis& analysis_of(lsp_document& document, position_encoding encoding) {
    if (!document.analysis)
        document.analysis = std::make_shared<document_analysis>(
            document_analysis{document_view(document.text, encoding), check_as_translated(document), std::nullopt});
    return *document.analysis;
}

// A hidden mark makes the translator refuse the first line, whatever it
// holds, so that no block of the file stands.
const outline& blocks_of(lsp_document& document, position_encoding encoding) {
    document_analysis& analysis = analysis_of(document, encoding);
    if (!analysis.blocks) analysis.blocks = reads_a_hidden_mark(document) ? outline{} : outline_of(document.text);
    return *analysis.blocks;
}
