#pragma once

// The checks of headers, control lines and "else" lines that look at one
// line and need nothing of the walk but where the line stands: each reports
// into `found` for the line that starts at `at`. (Statements have a table
// of their own checks: check/statement_checks.h.)

#include <cstddef>
#include <string_view>

#include "check/diagnostic.h"
#include "check/source_text.h"

// A header whose name holds '"', '$' or '%' (`raw_name` as written, `name`
// escaped).
void check_escaped_name(source_text& text, diagnostic_list& found, std::size_t at, std::string_view raw_name,
                        std::string_view name);

// A conditional or loop line with a comment after its condition.
void check_control_comment(source_text& text, diagnostic_list& found, std::size_t at, std::string_view keyword);

// The text after an "else" that is not the bare keyword.
void check_else_text(source_text& text, diagnostic_list& found, std::size_t at);

// The keyword that `word`, misspelt, most likely means, or none: a top-level
// line's first word near "function" too.
std::string_view keyword_meant(std::string_view word, bool after_conditional, bool top_level);
