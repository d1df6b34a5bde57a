#pragma once

// An edit that changes only the words after the first of an ordinary
// statement (typing inside an "echo" or a bind's text) leaves every
// diagnostic, name and directive of a check as it was, each after the edit
// moved by what the edit added or took: the walk reads the same lines the
// same way, and the statement's first word, which is all its names are
// made of, is untouched. A check then follows the edit in the time the
// places take to move, whatever the size of the script; any other edit is
// checked again.

#include <cstddef>
#include <string_view>

#include "check/check_result.h"

// Whether the edit replacing the bytes [from, to) of the checked source by
// `inserted` is such an edit; if it is, `result` is made the check of the
// edited source (its bytes included), as check_source would give it.
bool follow_statement_edit(check_result& result, std::size_t from, std::size_t to, std::string_view inserted);
