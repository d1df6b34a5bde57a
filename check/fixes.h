#pragma once

// The repairs of warnings, as byte edits of the source, each built by the
// check that finds its warning: the language server offers each as a quick
// fix, and the fix engine (check/fix_engine.h) applies those that leave no
// new diagnostic.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/diagnostic.h"
#include "check/source_text.h"

// The repairs of warnings that have one, each built where its warning is
// found, for the line that starts at `at`; nothing where the line is not
// one the repair knows.
std::optional<source_fix> split_brace_line(source_text& text, std::size_t at);
std::optional<source_fix> add_keyword_space(const source_text& text, std::size_t at);
std::optional<source_fix> indent_with_spaces(const source_text& text, std::size_t at);
std::optional<source_fix> remove_lookalike_space(const source_text& text, std::size_t at);
std::optional<source_fix> lower_keyword(const source_text& text, std::size_t at);
// The comment that begins at `mark` moves to a line of its own above.
std::optional<source_fix> move_comment(source_text& text, std::size_t at, std::size_t mark);
// The line's first `written` bytes, `name` or "name()", become a call of it.
std::optional<source_fix> call_with_exec(const source_text& text, std::size_t at, std::size_t written,
                                         std::string_view name);
// "function bind_set (k)", a space before the parameter list, as other
// languages allow: the white space that ends the name `raw_name` at `from`
// goes; nothing where the name has white space within it.
std::optional<source_fix> trim_function_name(const source_text& text, std::size_t at, std::size_t from,
                                             std::string_view raw_name);
// The quotes around the name at `name` go.
std::optional<source_fix> unquote_name(const source_text& text, byte_range name);
// The line at `detaching`, which cuts an 'else' off the conditional at
// `conditional`, goes: an empty line is removed, a comment moved above the
// conditional.
std::optional<source_fix> attach_else(source_text& text, std::size_t detaching, std::size_t conditional);

// `data` with the fixes applied, in source order; a fix whose edits meet
// one already applied is left out. The result counts the fixes applied,
// `suggested` those of them that were only suggested, and `edits` receives
// the edits made, in source order.
std::size_t apply_fixes(std::string& data, const std::vector<source_fix>& fixes, std::size_t* suggested = nullptr,
                        std::vector<text_edit>* edits = nullptr);
