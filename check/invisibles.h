#pragma once

// What cannot be seen on a line but changes how it reads: characters that
// look like spaces and are not, keywords in capitals, and the notes that
// name them with a byte order mark, a tab, a lone CR and trailing blanks.

#include <cstddef>
#include <string>
#include <string_view>

#include "check/diagnostic.h"
#include "check/source_text.h"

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

// Whether the file is in UTF-16, as an editor on Windows may save it: its
// byte order mark (FF FE, FE FF), or a zero byte beside each of its first
// ASCII letters. 1 little-endian, 2 big-endian, 0 not.
int utf16_order(std::string_view data);

// Notes on a byte order mark, a tab where the text starts, a lone CR and
// trailing white space of the line at `at`, and on a keyword with capitals
// and a character that looks like a space on it.
void explain_invisibles(const source_text& text, diagnostic_builder& d, std::size_t at);
