// Formatting a document or a range of it, as blockcfg-fmt indents.
#include "lsp/features.h"

#include "format/formatter.h"
#include "format/indent_setting.h"
#include "lsp/source_map.h"
#include "lsp/file_uris.h"

namespace {

std::size_t leading_spaces(std::string_view line) { return std::min(line.find_first_not_of(' '), line.size()); }

// The formatter changes leading spaces only, so each edit replaces the
// leading spaces of one line and nothing else: a line end, CR LF or lone
// CR, is never part of an edit, and no editor can double one.
std::vector<lsp_text_edit> formatting_edits(lsp_server& server, const std::string& uri,
                                            const std::optional<lsp_range>& range) {
    const lsp_document& document = document_of(server.documents, uri);
    if (std::optional<std::string> why = why_not_formatted(document)) {
        server.messages_to_show.push_back(std::move(*why));
        return {};
    }
    std::optional<std::string> path = path_of_uri(uri);
    int indent = path ? editorconfig_indent(*path).value_or(server.indent) : server.indent;
    // The spaces the edits add are at most what the formatted text adds to
    // the document's: past a reply's size, no edits are made at all.
    format_result formatted = format_source(document.text, indent, document.text.size() + max_reply_size);
    std::vector<lsp_text_edit> edits;
    auto refuse = [&] {
        server.messages_to_show.push_back(format_message<diag::lsp_not_formatted>(3, max_reply_size >> 20));
        return std::vector<lsp_text_edit>{};
    };
    if (formatted.too_large) return refuse();
    if (formatted.failure || !formatted.changed) return edits;
    std::size_t reply = 0;  // about what the edits take in JSON
    document_view view(document.text, server.encoding);
    std::size_t from = range ? view.offset(range->start) : 0;
    std::size_t to = range ? view.offset(range->end) : document.text.size();
    std::string_view before = document.text, after = formatted.text;
    for (std::size_t at = 0; !before.empty();) {
        std::size_t old_end = std::min(before.find('\n'), before.size());
        std::size_t new_end = std::min(after.find('\n'), after.size());
        std::string_view old_line = before.substr(0, old_end), new_line = after.substr(0, new_end);
        std::size_t old_spaces = leading_spaces(old_line), new_spaces = leading_spaces(new_line);
        if (old_spaces != new_spaces && at + old_end >= from && at <= to) {
            edits.push_back({view.range(at, at + old_spaces), std::string(new_spaces, ' ')});
            reply += new_spaces + 96;
            if (reply > max_reply_size) return refuse();
        }
        std::size_t step = std::min(old_end + 1, before.size());
        before.remove_prefix(step);
        after.remove_prefix(std::min(new_end + 1, after.size()));
        at += step;
    }
    return edits;
}

}  // namespace

std::vector<lsp_text_edit> formatting(lsp_server& server, const formatting_params& params) {
    return formatting_edits(server, params.text_document.uri, std::nullopt);
}

std::vector<lsp_text_edit> range_formatting(lsp_server& server, const range_formatting_params& params) {
    return formatting_edits(server, params.text_document.uri, params.range);
}
