#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class severity { error, warning, note };

// Lines count from 1; columns count bytes of the line as it stands in the
// file, from 1, and a range ends before `end_column`.
struct location {
    std::size_t line = 1;
    std::size_t column = 1;
    std::size_t end_column = 1;
};

struct note {
    location where;
    std::string message;
};

struct diagnostic {
    severity level = severity::error;
    std::string name;  // a warning's name for -W, or the kind of error
    location where;
    std::string message;
    std::vector<note> notes;
};

// What checking one source found, with the source's bytes, so that a report
// can show the lines it points at.
struct check_result {
    std::string data;
    std::vector<diagnostic> diagnostics;  // in source order
};
