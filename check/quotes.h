#pragma once

// Quotes as the console reads them: only '"' quotes. A typographic quote
// pasted from a forum or a word processor (“ ”) is a letter to it, and a
// condition with an odd number of '"' leaves a quote open.

#include <cstddef>
#include <string_view>

#include "check/diagnostic.h"
#include "check/source_text.h"

// Every statement or control line of the bytes [from, end), which start a
// line, that holds a typographic double quote, once a line.
void check_typographic_quotes(source_text& text, std::size_t from, std::size_t end, diagnostic_list& found);

// The conditional or loop line at `at`, whose keyword is `keyword`.
void check_condition_quotes(source_text& text, diagnostic_list& found, std::size_t at, std::string_view keyword);
