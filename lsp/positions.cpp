/*
 * Converts between byte offsets and line and character positions. Both directions take the table
 * made by protocol_line_starts, which must belong to the same text, then walk one line from its
 * start, sequence by sequence, so a lookup costs time in proportion to the line's length.
 */
#include "lsp/positions.h"

#include <algorithm>

namespace {

// The length in bytes of the UTF-8 sequence that starts with `lead`, and the
// characters it counts for; an invalid lead byte is one byte and one character.
struct sequence {
    std::size_t bytes;
    std::size_t utf16_units;
};

sequence sequence_at(std::string_view text, std::size_t at) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    // A stray continuation byte matches no pattern: 0x80 >> 3 is 0x10, so it takes the last branch
    // and counts alone.
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 1;
    // A sequence cut off by the text's end counts byte by byte, so no caller steps past the end.
    if (at + length > text.size()) return {1, 1};
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return {1, 1};
    // Four-byte sequences lie beyond U+FFFF, which UTF-16 writes as a surrogate pair.
    return {length, length == 4 ? 2u : 1u};
}

std::size_t units(const sequence& s, position_encoding encoding) {
    return encoding == position_encoding::utf8 ? s.bytes : encoding == position_encoding::utf16 ? s.utf16_units : 1;
}

std::size_t line_end(std::string_view text, const std::vector<std::size_t>& starts, std::size_t line) {
    std::size_t end = line + 1 < starts.size() ? starts[line + 1] : text.size();
    // LF goes before CR, so that CR LF loses both: "ab\r\n" ends at 4, then 3, then 2.
    if (end > starts[line] && text[end - 1] == '\n') --end;
    if (end > starts[line] && text[end - 1] == '\r') --end;
    return end;
}

}  // namespace

// Most texts end their lines with LF alone: a search for each LF finds
// them many bytes at a time. Any CR makes it a test of every byte.
std::vector<std::size_t> protocol_line_starts(std::string_view text) {
    std::vector<std::size_t> starts{0};
    if (text.find('\r') == std::string_view::npos) {
        for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
            starts.push_back(at + 1);
        return starts;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Stepping onto the LF makes CR LF one line end: "a\r\nb" gives starts 0 and 3.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (text[i] == '\n' || text[i] == '\r') starts.push_back(i + 1);
    }
    return starts;
}

text_position position_of(std::string_view text, const std::vector<std::size_t>& starts, std::size_t offset,
                          position_encoding encoding) {
    offset = std::min(offset, text.size());
    std::size_t line =
        static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
    std::size_t character = 0;
    // An offset within the line end is reported as the end of the line's text.
    std::size_t end = std::min(offset, line_end(text, starts, line));
    for (std::size_t at = starts[line]; at < end;) {
        sequence s = sequence_at(text, at);
        character += units(s, encoding);
        at += s.bytes;
    }
    return {line, character};
}

std::size_t offset_of(std::string_view text, const std::vector<std::size_t>& starts, text_position position,
                      position_encoding encoding) {
    if (position.line >= starts.size()) return text.size();
    std::size_t at = starts[position.line];
    std::size_t end = line_end(text, starts, position.line);
    // A character inside a surrogate pair lands behind the whole sequence, never within it.
    for (std::size_t character = 0; at < end && character < position.character;) {
        sequence s = sequence_at(text, at);
        character += units(s, encoding);
        at += s.bytes;
    }
    return at;
}
