#pragma once

// Checks that need the whole source walked first: functions named like
// another function's nested block, function names alone on a line, function
// files whose names are too long, and zero bytes that cut lines.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "check/diagnostic.h"
#include "check/source_text.h"

void check_name_clashes(block_names& names, source_text& text, diagnostic_list& found);

// Every statement of the first `walked` bytes whose first word, with words
// after it, names a function: for a script where one may stand before the
// function's definition, which the walk cannot tell.
void find_argued_calls(std::string_view data, std::size_t walked, bool (*may_call)(std::string_view),
                       block_names& names);

void check_bare_calls(const block_names& names, source_text& text, diagnostic_list& found);

// "sp_sc_exec_cvar menu_shwo" where no function is named so and one is a
// letter or two away: did you mean "menu_show"?
void check_unknown_calls(const block_names& names, source_text& text, diagnostic_list& found);

// The function files the source at `path` gives, by the names the
// translator writes them under.
void check_file_name_lengths(const block_names& names, std::string_view path, source_text& text,
                             diagnostic_list& found);

// Every line of the first `end` bytes that a zero byte cuts.
void check_zero_bytes(source_text& text, std::size_t end, diagnostic_list& found);
