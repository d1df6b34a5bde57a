#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "check/check_result.h"
#include "syntax/line_reader.h"

// Walks the source exactly as the translator does and reports, for every
// problem, a diagnostic: an error where the translator fails (with its own
// message), and a warning for each line that translates but almost surely
// means something else.
// At most `limit` warnings are kept (check_result::more counts the rest).
// With the `path` it is translated from, the names of its function files
// are checked too.
check_result check_source(source_stream source, std::size_t limit = static_cast<std::size_t>(-1),
                          std::string_view path = {});

// The check of one function of a script that translates, as a check of
// the whole script finds it: the function's header starts the bytes
// [start, end) of `data`, and the next header, if any, stands at `end`.
// What it finds there comes in the order found and with no directive
// applied: the diagnostics of the walk, of calls of the function in its own
// block, of zero bytes and of typographic quotes, with the names and
// directives of those bytes; statements with words after them whose first
// word names one of `functions` are its calls. The offsets are those of
// `data`, and `lines` are its lines where they are known. None where the
// translator fails there. Those found from the names of other functions
// (check/function_edit.h) are left to the caller.
std::optional<check_result> check_function(std::string_view data, std::size_t start, std::size_t end, line_index lines,
                                           const function_finder& functions);

// The one error of a file that cannot be read, with why where it is known.
check_result unreadable(const std::string& path, const std::string& reason = {});

// Reads the file the way the translator does and checks it; a file that
// cannot be read gives one error.
check_result check_file(const std::string& path);
