#pragma once

// Where lines stand in a source, for programs that point at them. The
// translator never needs this: it reads lines and forgets them.

#include <cstddef>
#include <string_view>
#include <vector>

#include "syntax/source.h"

// The offset in the source's data at which each line starts; a line ends at
// its line feed, which is not part of it (nor is the CR of a CR LF).
struct line_index {
    std::vector<std::size_t> starts;
};

line_index index_lines(std::string_view data);

// The number, counting from 1, of the line that holds `offset`.
std::size_t line_at(const line_index& lines, std::size_t offset);

// A line's bytes as they stand in the file, without its line end.
std::string_view raw_line(const line_index& lines, std::string_view data, std::size_t number);

// The number of the line the reader returned last.
inline std::size_t current_line(const line_index& lines, const source_stream& source) {
    return source.position == 0 ? 1 : line_at(lines, source.position - 1);
}

// Where the line that holds `offset` starts (a line feed belongs to the line
// it ends), found without a line index.
std::size_t line_start_at(std::string_view data, std::size_t offset);

// Where the line the reader returned last starts in the source's data.
std::size_t current_line_start(const source_stream& source);

// The bytes of the line that starts at offset `at`, without its line end.
std::string_view raw_line_at(std::string_view data, std::size_t at);

// Where the reader starts a line's text: past its leading spaces.
std::size_t text_column(std::string_view raw);

// Where the first CR at or after `from` stands that no LF follows (a lone
// CR, which ends a line for editors and the protocol but not for the
// translator), or npos.
std::size_t find_lone_cr(std::string_view data, std::size_t from = 0);
