#include "check/source_text.h"

#include <algorithm>

std::string_view cut_at_zero(std::string_view text) { return text.substr(0, text.find('\0')); }

std::string_view trim_blanks(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

bool is_blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

std::size_t source_text::line_of(std::size_t at) {
    if (lines.starts.empty()) lines = index_lines(data);
    return line_at(lines, at);
}

std::string_view source_text::text_of(std::size_t at) const {
    std::string_view whole = cut_at_zero(raw(at));
    return whole.substr(std::min(whole.size(), text_column(whole) - 1));
}

location source_text::text_range(std::size_t at) {
    std::string_view whole = cut_at_zero(raw(at));
    std::size_t column = text_column(whole);
    return {line_of(at), column, std::max(whole.size() + 1, column + 1)};
}

namespace {

// 0 a trailing space, 1 trailing spaces, 2 a trailing tab, 3 other white
// space: the alternatives of the note.
int trailing_kind(std::string_view tail) {
    if (tail == " ") return 0;
    if (tail.find_first_not_of(' ') == std::string_view::npos) return 1;
    return tail == "\t" ? 2 : 3;
}

}  // namespace

void explain_invisibles(source_text& text, diagnostic& d, std::size_t at) {
    std::string_view whole = text.raw(at);
    std::size_t line = text.line_of(at);
    if (line == 1 && whole.starts_with("\xEF\xBB\xBF"))
        d.notes.push_back({{1, 1, 4}, format_message(diag::note_byte_order_mark)});
    std::size_t column = text_column(whole);
    if (column <= whole.size() && whole[column - 1] == '\t')
        d.notes.push_back({{line, column, column + 1}, format_message(diag::note_tab)});
    std::size_t cr = whole.find('\r');
    if (cr != std::string_view::npos) d.notes.push_back({{line, cr + 1, cr + 2}, format_message(diag::note_lone_cr)});
    std::string_view visible = cut_at_zero(whole);
    std::size_t last = visible.find_last_not_of(" \t");
    std::size_t end = last == std::string_view::npos ? 0 : last + 1;
    if (end < visible.size() && end + 1 >= column)
        d.notes.push_back({{line, end + 1, visible.size() + 1},
                           format_message(diag::note_trailing_blank, {trailing_kind(visible.substr(end))})});
}
