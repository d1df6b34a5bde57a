#pragma once

// The calls of functions, checked once the whole source is walked: a
// function's name alone on a line or before words, which runs a console
// command of that name ("menu_show" for "sp_sc_exec_cvar menu_show"), and a
// call of a name no function has where one is a letter or two away.

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "check/diagnostic.h"
#include "check/script_names.h"
#include "check/source_text.h"

// Every statement of the bytes [from, walked), where a line starts, whose first word, with words
// after it, names a function: for a script where one may stand before the
// function's definition, which the walk cannot tell.
// The words are those `functions` finds; each found goes to `found`, with
// the index among `names`' headers of the function it stands in.
void find_argued_calls(std::string_view data, std::size_t from, std::size_t walked,
                       const std::function<bool(std::size_t, std::string_view)>& may_call,
                       const function_finder& functions, const block_names& names, std::vector<bare_word>& found);

// `functions`, where given, is functions_of(names).
void check_bare_calls(const block_names& names, source_text& text, diagnostic_list& found,
                      const function_finder* functions = nullptr);

// Calls of a function from its own block (`self_calls`), each of which runs
// it again from its start; where no wait comes before it in the function,
// at once and without end. A wrapper named after its console command that
// meant to run the command (the suggested fix) is the usual cause.
void check_endless_calls(const std::vector<bare_word>& self_calls, const block_names& names, source_text& text,
                         diagnostic_list& found);

// The functions that wrap the console command of their own name: their own
// body runs it ("function record" around 'record "demo_$map"'). Such a name
// before words elsewhere is that command, not a call.
std::vector<std::string_view> wrappers_of(const block_names& names, std::string_view data);

// The edits a misspelt call of `word` may hold: none in a short name, where
// any other name is near, one in a longer one, two from eight letters on;
// none where the name holds a quote, which belongs to a string around the
// call (a bind over two lines): the mistake is elsewhere, and no fix takes it.
std::size_t edits_allowed(std::string_view word);

// Whether a call can name the function of `raw_name`: one word. A name with
// white space is what is wrong there, as -Wfunction-name reports, and no
// candidate for a misspelt call.
bool is_callable_name(std::string_view raw_name);

// "sp_sc_exec_cvar menu_shwo" where no function is named so and one is a
// letter or two away: did you mean "menu_show"?
void check_unknown_calls(const block_names& names, source_text& text, diagnostic_list& found,
                         const function_finder* functions = nullptr);
