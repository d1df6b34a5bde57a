#pragma once

// The lines of a source as the checker points at them: where a line's text
// starts and ends as the translator reads it, and the notes on what cannot
// be seen on a line but changes how it reads.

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

// A character that looks like a space and is not one: its length in bytes
// (0 where the text at `at` is none), its code point and its name.
struct space_lookalike {
    std::size_t size = 0;
    unsigned code = 0;
    const char* name = "";
};
space_lookalike lookalike_at(std::string_view text, std::size_t at);
std::string code_point_digits(unsigned code);  // "00A0"

// Where the run of blanks (spaces and tabs) and lookalikes from `at` ends.
std::size_t skip_blanks_and_lookalikes(std::string_view text, std::size_t at);

// The keyword that `text` begins with when letter case is ignored, though
// not as written ("Else", "Function "); empty when there is none.
std::string_view miscased_keyword(std::string_view text);

// Notes on a byte order mark, a tab where the text starts, a lone CR and
// trailing white space of the line at `at`, and on a keyword with capitals
// and a character that looks like a space on it.
void explain_invisibles(const source_text& text, diagnostic_builder& d, std::size_t at);
