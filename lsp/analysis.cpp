#include "lsp/analysis.h"

#include <algorithm>
#include <string_view>

#include "check/checker.h"
#include "syntax/source.h"
#include "syntax/diagnostics.h"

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
// file is checked as it is on disk.
bool reads_file_line_ends(const lsp_document& document) {
    return document.lone_cr_file && *document.lone_cr_file != document.text &&
           same_but_line_ends(*document.lone_cr_file, document.text);
}

// A place in the file as the editor's text has it: by the protocol's
// reading, both have the same lines, and the same bytes on each.
struct file_to_editor {
    document_view file, editor;
    std::size_t operator()(std::size_t at) const { return editor.offset(file.position(at)); }
    void shift(byte_range& where) const {
        if (!where.is_somewhere()) return;
        where.from = (*this)(where.from);
        where.to = std::max(where.from, (*this)(where.to));
    }
};

check_result check_file_as_on_disk(const lsp_document& document) {
    check_result result = check_source(source_from_text(*document.lone_cr_file), max_published);
    file_to_editor map{document_view(*document.lone_cr_file, position_encoding::utf8),
                       document_view(document.text, position_encoding::utf8)};
    for (diagnostic& d : result.diagnostics) {
        map.shift(d.where);
        for (note& n : d.notes) map.shift(n.where);
        d.fixes.clear();  // made for the file's bytes, not the editor's
    }
    result.data = document.text.substr(0, input_end(document.text));
    return result;
}

check_result check_as_translated(const lsp_document& document) {
    if (reads_file_line_ends(document)) return check_file_as_on_disk(document);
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
    if (analysis.blocks) return *analysis.blocks;
    if (reads_a_hidden_mark(document)) {
        analysis.blocks = outline{};
    } else if (reads_file_line_ends(document)) {
        // The blocks the translator reads in the file, placed in the editor's
        // text; their statements stand in the file's bytes, kept with the
        // document.
        analysis.blocks = outline_of(*document.lone_cr_file);
        file_to_editor map{document_view(*document.lone_cr_file, position_encoding::utf8),
                           document_view(document.text, position_encoding::utf8)};
        for (outline_block& block : analysis.blocks->blocks) {
            block.opener_at = map(block.opener_at);
            block.brace_at = map(block.brace_at);
            if (block.close_at != outline_block::npos) block.close_at = map(block.close_at);
        }
    } else {
        analysis.blocks = outline_of(document.text);
    }
    return *analysis.blocks;
}

std::optional<std::string> why_not_formatted(const lsp_document& document) {
    if (reads_a_hidden_mark(document)) return format_message<diag::lsp_not_formatted>(0, 0);
    if (reads_file_line_ends(document)) return format_message<diag::lsp_not_formatted>(1, 0);
    for (std::size_t at = document.text.find('\r'); at != std::string::npos; at = document.text.find('\r', at + 1)) {
        if (at + 1 < document.text.size() && document.text[at + 1] == '\n') continue;
        std::size_t line = static_cast<std::size_t>(std::count(
                               document.text.begin(), document.text.begin() + static_cast<std::ptrdiff_t>(at), '\n')) +
                           1;
        return format_message<diag::lsp_not_formatted>(2, line);
    }
    return std::nullopt;
}
