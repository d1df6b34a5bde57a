#pragma once

// The words and bytes the language gives a meaning: every program tests
// lines against these, never against literals of its own.

#include <string>
#include <string_view>

constexpr std::string_view header_keyword = "function ";
constexpr std::string_view conditional_keyword = "sp_sc_flow_if ";
constexpr std::string_view loop_keyword = "sp_sc_flow_while ";
// Only the first four characters of a line are compared: "elsewhere" is an
// "else" too.
constexpr std::string_view else_keyword = "else";
constexpr std::string_view comment_mark = "//";
constexpr std::string_view open_brace = "{";
constexpr std::string_view close_brace = "}";
// The console command that runs a variable: how a block or a function is
// called, in the translator's output and in a writer's statements.
constexpr std::string_view exec_command = "sp_sc_exec_cvar ";

// A keyword without the space that ends it: the word a writer sees.
constexpr std::string_view spaceless(std::string_view keyword) {
    return keyword.ends_with(' ') ? keyword.substr(0, keyword.size() - 1) : keyword;
}

// A byte 0x1A ends the input: nothing from it on is read.
constexpr char end_of_input = '\x1A';

// `\`, `/` and `:` all separate directories in a path, on every platform.
constexpr std::string_view path_separators = "\\/:";

// The function name of a header line's text: everything after "function "
// up to the first "(", untrimmed and possibly empty.
constexpr std::string_view function_name_of(std::string_view header_text) {
    std::string_view rest = header_text.substr(header_keyword.size());
    return rest.substr(0, rest.find('('));
}

// A function name with a separator in it would steer the function file into
// another directory.
constexpr bool is_valid_function_name(std::string_view function_name) {
    return function_name.find_first_of(path_separators) == std::string_view::npos;
}

constexpr bool is_skipped_line(std::string_view text) { return text.empty() || text.starts_with(comment_mark); }
