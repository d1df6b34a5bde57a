#pragma once

// The checks that look at one line and need nothing of the walk but where
// the line stands: each reports into `found` for the line that starts at
// `at`. Those that read a statement say whether the line looks like one
// that opens a block, so that the "{" after it is not reported again.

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

// Statements that were meant as something else.
bool is_brace_with_more(std::string_view core, std::string_view line);  // `core`: the line without blanks around
void check_brace_statement(source_text& text, diagnostic_list& found, std::size_t at, std::string_view core);
bool check_tab_indent(source_text& text, diagnostic_list& found, std::size_t at, std::string_view rest,
                      bool after_conditional);
bool check_lookalike_indent(source_text& text, diagnostic_list& found, std::size_t at, std::string_view line);
bool check_keyword_space(source_text& text, diagnostic_list& found, std::size_t at, std::string_view line);
void check_keyword_case(source_text& text, diagnostic_list& found, std::size_t at, std::string_view keyword);

// A word one or two edits from a conditional or loop keyword ("sp_sc_flow_whlie
// busy"), or, right after a conditional's block, one edit from "else"
// ("esle"); true where one is reported.
bool check_keyword_typo(source_text& text, diagnostic_list& found, std::size_t at, std::string_view line,
                        bool after_conditional);

// The keyword that `word`, misspelt, most likely means, or none: a top-level
// line's first word near "function" too.
std::string_view keyword_meant(std::string_view word, bool after_conditional, bool top_level);

// A statement that begins as another language's comment ("#", ";", "/*").
bool is_foreign_comment(std::string_view line);
void check_foreign_comment(source_text& text, diagnostic_list& found, std::size_t at, std::string_view line);
