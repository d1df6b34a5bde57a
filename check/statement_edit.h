#pragma once

// An edit that changes only the words after the first of an ordinary
// statement (typing inside an "echo" or a bind's text), or the words of a
// comment that is no directive nor an opener commented out, leaves every
// diagnostic, name and directive of a check as it was, each after the edit
// moved by what the edit added or took: the walk reads the same lines the
// same way, and the statement's first word, which is all its names are
// made of, is untouched. A check then follows the edit in the time the
// places take to move, whatever the size of the script; any other edit is
// checked again.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "check/check_result.h"

// Such an edit of one line: the line's bytes, the bytes replaced, and by
// how much the places after them move.
struct statement_edit {
    std::size_t line, line_end;
    std::size_t from, to;
    std::ptrdiff_t by;
};

// The edit replacing the bytes [from, to) of the checked source by
// `inserted`, where it is such an edit and no diagnostic of `result` is
// about its line.
std::optional<statement_edit> plan_statement_edit(const check_result& result, std::size_t from, std::size_t to,
                                                  std::string_view inserted);

// Whether a diagnostic, one of its notes or fixes stands on the edited
// line; with `file`, only the notes placed in that other script count.
bool touches_line(const std::vector<diagnostic>& diagnostics, const statement_edit& edit, std::string_view file = {});

// Moves the places after the edit: of the diagnostics, their notes and
// fixes, or with `file`, only of the notes placed in that other script.
void move_places(std::vector<diagnostic>& diagnostics, const statement_edit& edit, std::string_view file = {});

// Makes `result` the check of the source after the edit that
// plan_statement_edit found for it, `inserted` standing in its place.
void follow_planned_edit(check_result& result, const statement_edit& edit, std::string_view inserted);

// Whether the edit replacing the bytes [from, to) of the checked source by
// `inserted` is such an edit; if it is, `result` is made the check of the
// edited source (its bytes included), as check_source would give it.
bool follow_statement_edit(check_result& result, std::size_t from, std::size_t to, std::string_view inserted);
