#pragma once

#include <string>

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

// The one error of a file that cannot be read, with why where it is known.
check_result unreadable(const std::string& path, const std::string& reason = {});

// Reads the file the way the translator does and checks it; a file that
// cannot be read gives one error.
check_result check_file(const std::string& path);
