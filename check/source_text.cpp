/*
 * Cuts lines down to the text that counts and gives its place in the source. The line index and
 * line break are worked out on first use and kept, so `data` must not change afterwards.
 */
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
    // The minimum keeps substr from starting past the end, which would throw.
    return whole.substr(std::min(whole.size(), text_column(whole) - 1));
}

byte_range source_text::text_range(std::size_t at) const {
    std::string_view whole = cut_at_zero(raw(at));
    std::size_t column = text_column(whole);
    // Columns count from 1: "  hi" at 10 gives 12 to 14, and an empty line there gives 10 to 11.
    return {at + column - 1, at + std::max(whole.size() + 1, column + 1) - 1};
}

std::string_view source_text::line_break() {
    if (break_text.empty()) break_text = data.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    return break_text;
}
