/*
 * Holds the table of diagnostics and looks them up by name. The table is constant and shared by
 * all sources that include it, so a pointer from find_kind stays valid for the whole run and
 * points at the same entry everywhere.
 */
#pragma once

#include <string_view>

// Every diagnostic the checker can give: errors are the translator's own
// failures; warnings are lines that translate but almost surely mean
// something else. A warning is turned off with -Wno-NAME.
struct diagnostic_kind {
    // The key of the table, and what follows -W or -Wno- for a warning. It must be unique, since
    // find_kind stops at the first match.
    std::string_view name;
    bool is_warning;
    std::string_view summary;
};

inline constexpr diagnostic_kind diagnostic_kinds[] = {
    {"unknown-line", false, "a top-level line that is no header, comment or empty line"},
    {"expected-brace", false, "a block that does not begin with a line that is exactly '{'"},
    {"invalid-function-name", false, "a function name that holds '/', '\\' or ':'"},
    {"nesting-too-deep", false, "a block nested deeper than 1000 levels"},
    {"unterminated-block", false, "the source ends inside a block"},
    {"read-error", false, "the source cannot be read"},
    {"brace-statement", true, "a brace with other text, a tab or trailing spaces on its line is a statement"},
    {"stray-brace", true, "a '{' line where no block begins is a statement"},
    {"keyword-space", true, "a conditional or loop keyword without its space is a statement"},
    {"tab-indent", true, "a tab before a keyword, a comment or 'else' makes the line a statement"},
    {"empty-condition", true, "a conditional or loop without a condition"},
    {"detached-else", true, "an 'else' cut off from its conditional by an empty line or a comment"},
    {"else-after-loop", true, "an 'else' after a loop is a statement"},
    {"else-text", true, "text after 'else' is ignored"},
    {"function-in-block", true, "a 'function' line inside a block: a '}' is probably missing"},
    {"function-name", true, "a function name that is empty or holds white space"},
    {"duplicate-function", true, "a second function of the same name replaces the first"},
    {"name-clash", true, "a function named like a nested block: one replaces the other in the console"},
    {"zero-byte", true, "a zero byte cuts a line: the rest of it is dropped"},
};

// The name must match byte for byte, capitals included, and an unknown one gives nullptr. Errors
// are found as well as warnings, so a caller that accepts warnings alone must test the kind it
// gets.
inline const diagnostic_kind* find_kind(std::string_view name) {
    for (const diagnostic_kind& kind : diagnostic_kinds)
        if (kind.name == name) return &kind;
    return nullptr;
}
