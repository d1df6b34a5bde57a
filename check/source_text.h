#pragma once

// The lines of a source as the checker points at them: where a line's text
// starts and ends as the translator reads it. (What cannot be seen on a line
// but changes how it reads is check/invisibles.h.)

#include <cstddef>
#include <string>
#include <string_view>

#include "check/diagnostic.h"
#include "syntax/source_lines.h"

std::string_view cut_at_zero(std::string_view text);
std::string_view trim_blanks(std::string_view text);  // spaces and tabs
bool is_blank(std::string_view text);

struct source_text {
    std::string_view data;
    line_index lines{};             // built when the first diagnostic needs a line number
    std::string_view break_text{};  // found when the first fix needs it

    std::size_t line_of(std::size_t at);
    std::string_view raw(std::size_t at) const { return raw_line_at(data, at); }
    // The line's text as the translator reads it, without the escaping:
    // past its leading spaces and up to a zero byte.
    std::string_view text_of(std::size_t at) const;
    // Where that text starts.
    std::size_t text_start(std::size_t at) const { return at + text_column(raw(at)) - 1; }
    // The range of that text on its line; an empty text is shown as the
    // byte after it.
    byte_range text_range(std::size_t at) const;
    // What a line a fix adds ends in: CR LF where the source has one, LF
    // otherwise.
    std::string_view line_break();
};
