#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "syntax/descriptor.h"

// The source as the translator reads it: its bytes up to the first 0x1A,
// which ends the input, and the position of the next line. Every reader at
// every depth takes its lines from this one stream, so each level consumes
// exactly the lines of its own block.
struct source_stream {
    std::string data;
    std::size_t position = 0;
    // Off for a reader that only looks at a line's structure (the checker):
    // lines come raw, cut at a zero byte, which changes no test of the walk,
    // since no keyword, brace or comment mark holds a byte that escaping
    // replaces.
    bool escape = true;
    // Where the next zero byte stands at or after `zero_from`, so that raw
    // lines are cut without a scan of every line (npos: none).
    std::size_t next_zero = 0;
    std::size_t zero_from = std::string::npos;  // npos: not looked for yet
    file_identity identity{};  // so that no output file can overwrite the source
};

// Reserves room for `size` bytes in `data`, in huge pages where that pays.
void prefer_huge_pages(std::string& data, std::size_t size);

// Reads the whole source before any output is created, so that an unreadable
// source (missing, a folder, an I/O error) leaves no file behind. Fails with
// "File read error: <path>".
source_stream load_source(const std::string& path);

// Appends `raw` to `out` with '"', '$' and '%' written as %22, %24 and %25,
// the form the host decodes again. A zero byte ends the text.
void escape_text(std::string_view raw, std::string& out);

// Reads the next line into `text` as escaped text (unless the stream says
// otherwise), without its line end and leading spaces. At the end of the input: false when `eof_allowed`,
// otherwise a silent failure with status 1 (the source ends inside a block).
bool read_source_line(source_stream& source, bool eof_allowed, std::string& text);
