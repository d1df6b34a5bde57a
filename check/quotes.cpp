/*
 * Two independent checks: one scans a byte range for typographic double quotes and offers one fix
 * per line that makes them straight, the other counts the '"' in a single condition and reports an
 * odd number.
 */
#include "check/quotes.h"

#include <algorithm>
#include <string>

#include "syntax/keywords.h"
#include "syntax/source_lines.h"

namespace {

// “ ” „, as UTF-8: E2 80 9C, 9D and 9E.
bool is_typographic_quote(std::string_view text, std::size_t at) {
    return text.substr(at, 2) == "\xE2\x80" && at + 2 < text.size() &&
           (text[at + 2] == '\x9C' || text[at + 2] == '\x9D' || text[at + 2] == '\x9E');
}

}  // namespace

void check_typographic_quotes(source_text& text, std::size_t from, std::size_t end, diagnostic_list& found) {
    // Only the tail is cut off, so an offset in `data` is also one in the whole text.
    std::string_view data = text.data.substr(0, end);
    std::size_t reported_line = byte_range::nowhere;
    for (std::size_t at = data.find("\xE2\x80", from); at != std::string_view::npos;
         at = data.find("\xE2\x80", at + 1)) {
        if (!is_typographic_quote(data, at)) continue;
        std::size_t line = line_start_at(data, at);
        // The fix made for a line's first quote already replaces the others on it.
        if (line == reported_line) continue;
        std::string_view body = text.text_of(line);
        if (body.starts_with(comment_mark) || body.starts_with(header_keyword)) continue;
        if (static_cast<std::size_t>(body.data() - text.data.data()) > at) continue;  // in the indentation
        reported_line = line;
        source_fix fix{format_message<diag::fix_straight_quotes>(), {}, applicability::suggested};
        std::size_t start = static_cast<std::size_t>(body.data() - text.data.data());
        for (std::size_t i = 0; i < body.size(); ++i)
            if (is_typographic_quote(body, i)) fix.edits.push_back({start + i, start + i + 3, "\""});
        report<diag::typographic_quote>(found, {at, at + 3}, data.substr(at, 3)).fix(std::move(fix));
    }
}

void check_condition_quotes(source_text& text, diagnostic_list& found, std::size_t at, std::string_view keyword) {
    std::string_view line = cut_at_zero(text.text_of(at));
    // A start past the end would make substr throw, so a line shorter than the keyword gives an
    // empty condition.
    std::string_view condition = line.substr(std::min(line.size(), keyword.size()));
    // `"$a" == "b` holds three and is reported; none at all is even and passes.
    if (std::count(condition.begin(), condition.end(), '"') % 2 == 0) return;
    std::size_t from = text.text_start(at) + keyword.size();
    report<diag::open_quote>(found, {from, from + condition.size()}, spaceless(keyword));
}
