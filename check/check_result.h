#pragma once

// What checking one script gives: its diagnostics, with the bytes they
// point into, the names the checks across scripts compare, and the
// directives those obey.

#include <cstddef>
#include <string>
#include <vector>

#include "check/diagnostic.h"
#include "check/script_names.h"
#include "platform/platform.h"
#include "syntax/diagnostics.h"
#include "syntax/source_lines.h"

// A "// blockcfg-check: disable=..." comment (check/directives.h): the
// warnings it silences, on one line or in the whole file.
struct warning_directive {
    std::size_t target;  // where the line it silences starts; byte_range::nowhere for the whole file
    std::vector<diag> silenced;
};

// What checking one source found, with the source's bytes, so that a report
// can show the lines it points at.
struct check_result {
    std::string data;
    std::vector<diagnostic> diagnostics;  // in source order
    std::size_t more = 0;                 // found past the limit, and not kept
    // Dropped by directives; after an edit was followed, at most this many.
    std::size_t silenced = 0;
    block_names names;                            // for the checks across scripts
    std::vector<warning_directive> directives{};  // which the checks across scripts obey too
    // The source's lines where the checker needed them (none where it
    // reported nothing), so that a report finds them once.
    line_index lines{};
    // Which file was read, where one was: a file is one script however it
    // is named.
    platform::file_identity identity{};
};
