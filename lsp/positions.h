#pragma once

// Positions as the Language Server Protocol counts them: lines end at LF,
// CR LF or a lone CR (unlike the translator, which ends them at LF only),
// and a character is a UTF-8 byte, a UTF-16 code unit or a code point, as
// negotiated. A byte that is not valid UTF-8 counts as one character.

#include <cstddef>
#include <string_view>
#include <vector>

enum class position_encoding { utf8, utf16, utf32 };

struct text_position {
    std::size_t line = 0;       // from 0
    std::size_t character = 0;  // from 0, in the negotiated unit
};

// Where each line of a text starts, by the protocol's line ends.
std::vector<std::size_t> protocol_line_starts(std::string_view text);

text_position position_of(std::string_view text, const std::vector<std::size_t>& starts, std::size_t offset,
                          position_encoding encoding);

// The byte offset of a position; a position past a line's end stands at it.
std::size_t offset_of(std::string_view text, const std::vector<std::size_t>& starts, text_position position,
                      position_encoding encoding);
