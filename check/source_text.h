#pragma once

// The lines of a source as the checker points at them: where a line's text
// starts and ends as the translator reads it, and the notes on what cannot
// be seen on a line but changes how it reads.

#include <cstddef>
#include <string_view>

#include "check/diagnostic.h"
#include "syntax/source_lines.h"

std::string_view cut_at_zero(std::string_view text);
std::string_view trim_blanks(std::string_view text);  // spaces and tabs
bool is_blank(std::string_view text);

struct source_text {
    std::string_view data;
    line_index lines{};  // built when the first diagnostic needs a line number

    std::size_t line_of(std::size_t at);
    std::string_view raw(std::size_t at) const { return raw_line_at(data, at); }
    // The line's text as the translator reads it, without the escaping:
    // past its leading spaces and up to a zero byte.
    std::string_view text_of(std::size_t at) const;
    // The range of that text on its line.
    location text_range(std::size_t at);
};

// Notes on a byte order mark, a tab where the text starts, a lone CR and
// trailing white space of the line at `at`.
void explain_invisibles(source_text& text, diagnostic& d, std::size_t at);
