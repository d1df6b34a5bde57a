#pragma once

// The one reader of source lines: every program, at every depth, takes the
// next line from the source through read_source_line.

#include <cstddef>
#include <string>
#include <string_view>

#include "syntax/byte_scan.h"
#include "syntax/source.h"

// The source ends inside a block: a silent failure.
[[noreturn]] void end_of_input_inside_block(const source_stream& source);

// Finds the next zero byte from `from` on and keeps where it stands.
std::size_t find_next_zero(source_stream& source, std::size_t from);

// Points `text` at the next line's text: without its line end and leading
// spaces, and cut at a zero byte. The text is raw, as it stands in the
// source, and stays valid while the source's data is unchanged; it is
// escaped (escape_text) where it is written out or quoted. Escaping changes
// no test that reading makes, since no keyword, brace or comment mark holds
// a byte that it replaces. At the end of the input: false when
// `eof_allowed`, otherwise a silent failure with status 1 (the source ends
// inside a block).
//
// It runs for every line of every program, so it is inline, and what it
// rarely does stands apart (above).
inline bool read_source_line(source_stream& source, bool eof_allowed, std::string_view& text) {
    std::string_view bytes = source.bytes();
    const char* data = bytes.data();
    const char* p = data + source.position;
    const char* end = data + bytes.size();
    if (p == end) {
        if (eof_allowed) return false;
        end_of_input_inside_block(source);
    }
    // The leading spaces, which indent, are passed first, so that a deep
    // indentation is read once; a line feed or CR is not a space.
    p = byte_scan::skip_byte(p, end, ' ');
    const char* line_feed = byte_scan::find_byte(p, end, '\n');
    const char* line_end = line_feed ? line_feed : end;
    source.position = static_cast<std::size_t>((line_feed ? line_feed + 1 : end) - data);
    // CR LF reads as LF; a CR anywhere else is an ordinary character.
    if (line_feed && line_end != p && line_end[-1] == '\r') --line_end;
    // A zero byte ends the line's text; the rest of the line is dropped.
    std::size_t from = static_cast<std::size_t>(p - data);
    std::size_t zero = source.next_zero;
    if (from < source.zero_from || zero < from) zero = find_next_zero(source, from);  // a reader may start over
    const char* text_end = std::min(line_end, data + std::min(zero, bytes.size()));
    text = {p, static_cast<std::size_t>(text_end - p)};
    return true;
}
