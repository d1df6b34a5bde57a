#pragma once

// What the file system and the reader make of a script: function files
// whose names are too long to be written, and zero bytes that cut lines.

#include <cstddef>
#include <string_view>

#include "check/diagnostic.h"
#include "check/script_names.h"
#include "check/source_text.h"

// The function files the source at `path` gives, by the names the
// translator writes them under.
void check_file_name_lengths(const block_names& names, std::string_view path, source_text& text,
                             diagnostic_list& found);

// Every line of the bytes [from, end) that a zero byte cuts.
void check_zero_bytes(source_text& text, std::size_t from, std::size_t end, diagnostic_list& found);
