#include "lsp/source_map.h"

#include <algorithm>

#include "syntax/diagnostics.h"
#include "syntax/source_lines.h"

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

bool reads_a_hidden_mark(const lsp_document& document) {
    return document.hidden_byte_order_mark && !document.text.starts_with(byte_order_mark);
}

// The length of the line end at `at`: CR LF, LF or a lone CR; 0 for none.
std::size_t line_end_at(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    if (text[at] == '\n') return 1;
    if (text[at] != '\r') return 0;
    return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

// Whether two texts are the same but for how their lines end.
bool same_but_line_ends(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        std::size_t ea = line_end_at(a, i), eb = line_end_at(b, j);
        if (ea && eb) {
            i += ea, j += eb;
        } else if (a[i] == b[j] && !ea && !eb) {
            ++i, ++j;
        } else {
            return false;
        }
    }
    return i == a.size() && j == b.size();
}

// The editor shows the file with other line ends than its lone CRs: the
// file is read as it is on disk, and once edited, as the editor will save
// it, with a CR at the end of each line again. A text that holds a lone CR
// itself is the editor's reading of a file whose lone CRs stand inside its
// lines (a CR LF file with a stray CR): that text is what is read.
bool reads_file_line_ends(const lsp_document& document) {
    return document.lone_cr_file && *document.lone_cr_file != document.text &&
           find_lone_cr(document.text) == std::string::npos;
}

// The editor's text with a lone CR for each of its line ends.
std::string with_lone_crs(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i] == '\n' ? '\r' : text[i];
    }
    return out;
}

source_reading reading_of(const lsp_document& document) {
    if (reads_file_line_ends(document)) return source_reading::file_line_ends;
    if (reads_a_hidden_mark(document)) return source_reading::hidden_mark;
    return source_reading::editor_text;
}

// The offset in `to` of the byte at `at` in `from`, where the two hold the
// same lines with the same bytes and other line ends: the same line, the
// same byte of it (a column in characters would count otherwise).
std::size_t same_place(const document_view& from, const document_view& to, std::size_t at) {
    const std::vector<std::size_t>& starts = from.protocol_lines();
    std::size_t line =
        static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) - 1;
    if (line >= to.protocol_lines().size()) return to.whole_text.size();
    std::size_t start = to.protocol_lines()[line];
    std::size_t end = line + 1 < to.protocol_lines().size() ? to.protocol_lines()[line + 1] : to.whole_text.size();
    return std::min(start + (at - starts[line]), end);
}

}  // namespace

source_map::source_map(const lsp_document& document, position_encoding encoding)
    : reading(reading_of(document)), editor(view_of(document, encoding)) {
    switch (reading) {
    case source_reading::editor_text: borrowed = document.text; break;
    case source_reading::hidden_mark:
        held.reserve(byte_order_mark.size() + document.text.size());
        held = byte_order_mark;
        held += document.text;
        break;
    case source_reading::file_line_ends:
        if (same_but_line_ends(*document.lone_cr_file, document.text)) {
            borrowed = *document.lone_cr_file;
        } else {
            held = with_lone_crs(document.text);
            borrowed = held;
        }
        file.emplace(borrowed, position_encoding::utf8);
        break;
    }
}

std::size_t source_map::editor_offset(std::size_t at) const {
    switch (reading) {
    case source_reading::editor_text: return at;
    case source_reading::hidden_mark: return at > byte_order_mark.size() ? at - byte_order_mark.size() : 0;
    case source_reading::file_line_ends: return same_place(*file, editor, at);
    }
    return at;
}

std::size_t source_map::source_offset(lsp_position at) const {
    std::size_t offset = editor.offset(at);
    switch (reading) {
    case source_reading::editor_text: return offset;
    case source_reading::hidden_mark: return offset + byte_order_mark.size();
    case source_reading::file_line_ends: return same_place(editor, *file, offset);
    }
    return offset;
}

// A range keeps its end at or after its start; one that lay on the hidden
// mark alone still covers a character, so that an editor shows it.
lsp_range source_map::range(std::size_t from, std::size_t to) const {
    std::size_t start = editor_offset(from), end = editor_offset(to);
    if (reading == source_reading::hidden_mark) end = std::max(start + 1, end);
    return editor.range(start, std::max(start, end));
}

lsp_range source_map::range(byte_range where) const {
    return where.is_somewhere() ? range(where.from, where.to) : editor.range(0, 0);
}

std::optional<std::vector<lsp_text_edit>> source_map::edits_of(const source_fix& fix) const {
    if (reading == source_reading::file_line_ends) return std::nullopt;
    std::vector<lsp_text_edit> edits;
    for (const text_edit& edit : fix.edits) {
        if (reading == source_reading::hidden_mark && edit.from < byte_order_mark.size()) return std::nullopt;
        edits.push_back({editor.range(editor_offset(edit.from), editor_offset(edit.to)), edit.text});
    }
    return edits;
}

std::optional<std::string> why_not_formatted(const lsp_document& document) {
    if (reads_a_hidden_mark(document)) return format_message<diag::lsp_not_formatted>(0, 0);
    if (reads_file_line_ends(document)) return format_message<diag::lsp_not_formatted>(1, 0);
    std::size_t at = find_lone_cr(document.text);
    if (at == std::string::npos) return std::nullopt;
    std::size_t line = static_cast<std::size_t>(std::count(
                           document.text.begin(), document.text.begin() + static_cast<std::ptrdiff_t>(at), '\n')) +
                       1;
    return format_message<diag::lsp_not_formatted>(2, line);
}
