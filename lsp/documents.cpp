#include "lsp/documents.h"

#include <algorithm>

#include "lsp/errors.h"
#include "syntax/source.h"

document_view::document_view(std::string_view whole, position_encoding e)
    : whole_text(whole),
      text(whole.substr(0, input_end(whole))),
      protocol_lines(protocol_line_starts(whole)),
      encoding(e) {}

lsp_position document_view::position(std::size_t offset) const {
    text_position p = position_of(whole_text, protocol_lines, offset, encoding);
    return {p.line, p.character};
}

std::size_t document_view::offset(lsp_position position) const {
    return offset_of(whole_text, protocol_lines, {position.line, position.character}, encoding);
}

std::pair<std::size_t, std::size_t> document_view::line_around(std::size_t offset) const {
    std::size_t start = line_start_at(text, std::min(offset, text.empty() ? 0 : text.size() - 1));
    return {start, start + raw_line_at(text, start).size()};
}

lsp_document& document_of(document_store& documents, const std::string& uri) {
    auto found = documents.find(uri);
    if (found == documents.end()) throw bad_params{"no open document " + uri};
    return found->second;
}

void apply_changes(lsp_document& document, position_encoding encoding,
                   const std::vector<text_document_content_change>& changes) {
    document.analysis.reset();
    for (const text_document_content_change& change : changes) {
        if (!change.range) {
            document.text = change.text;
            continue;
        }
        document_view view(document.text, encoding);
        std::size_t from = view.offset(change.range->start);
        std::size_t to = view.offset(change.range->end);
        if (to < from) std::swap(from, to);
        document.text.replace(from, to - from, change.text);
    }
}
