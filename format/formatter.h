#pragma once

#include <optional>
#include <string>

#include "syntax/failure.h"

// A source with each line indented by the depth of the block in which the
// translator reads it: headers and top-level comments at 0, a block's braces
// at the depth of the line that opens it, its statements one level deeper.
// Only leading spaces change, and the translator strips them, so the
// formatted source translates to the same bytes. A line that begins with a
// tab, and everything from a 0x1A byte on, stand as they are; a line of
// spaces only becomes empty.
struct format_result {
    std::string text;                            // the formatted source, when it translates
    std::string original;                        // the bytes given
    bool changed = false;                        // whether the two differ
    std::optional<translation_failure> failure;  // the translator's, when it does not translate
    bool too_large = false;                      // the formatted source would pass the limit given
};

// With a `limit`, a formatted source that would be longer is not made: a
// script nested deep and written flush left gains spaces with the square
// of its depth.
format_result format_source(std::string bytes, int indent, std::size_t limit = static_cast<std::size_t>(-1));
