#pragma once

// Checks that need the whole source walked first: functions named like
// another function's nested block, and zero bytes that cut lines.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/diagnostic.h"
#include "check/source_text.h"

// A nested block by the hash of its name: a block costs no allocation, and a
// function name is compared with all of them at the end.
struct nested_block {
    std::uint64_t hash;
    std::size_t at;
    std::size_t function;  // the index of its function among the headers
};

struct function_header {
    std::string name;  // escaped, as the console sees it
    std::size_t at;
    bool first;  // the first function of its name (a duplicate is reported as such)
};

struct block_names {
    std::vector<function_header> headers;
    std::vector<nested_block> nested;
};

// FNV-1a over `text`, continued from `hash`: a nested block's name hashes as
// its parent's continued by its suffix.
constexpr std::uint64_t name_hash(std::string_view text, std::uint64_t hash = 14695981039346656037ull) {
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

void check_name_clashes(block_names& names, source_text& text, diagnostic_list& found);

// Every line of the first `end` bytes that a zero byte cuts.
void check_zero_bytes(source_text& text, std::size_t end, diagnostic_list& found);
