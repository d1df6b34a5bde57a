#pragma once

// An edit inside one function's block (past its header's line, before the
// next header) of a script that translates changes what the walk finds in
// that function only: the walk enters every function in the same state, so
// the lines of the others read as they did. A check then follows such an
// edit by walking that one function again, moving what the others found by
// what the edit added or took, and comparing the names once more; the
// checks of names are all that looks across functions. Any other edit, or
// one after which the function no longer translates, is checked again.

#include <cstddef>
#include <string_view>

#include "check/check_result.h"

// Whether the edit replacing the bytes [from, to) of the checked source by
// `inserted` is such an edit, followed within `limit` diagnostics (as
// check_source keeps them); if it is, `result` is made the check of the
// edited source, its bytes included, as check_source would give it, its
// line index complete or empty. If it is not, `result` is spent, and the
// edited source is to be checked anew.
bool follow_function_edit(check_result& result, std::size_t from, std::size_t to, std::string_view inserted,
                          std::size_t limit = static_cast<std::size_t>(-1));
