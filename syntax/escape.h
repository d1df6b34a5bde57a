#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Appends `raw` to `out` with '"', '$' and '%' written as %22, %24 and %25,
// the form the host decodes again. A zero byte ends the text.
void escape_text(std::string_view raw, std::string& out);

// Escapes from `p` towards `end` into `out`, which has escaped_room bytes
// of room for them, and returns the end of what it wrote.
// It stops early at a zero byte, leaving `p` there; otherwise `p` ends at
// `end`.
char* escape_into(const char*& p, const char* end, char* out);

// The room that escaping `size` bytes may need at worst: three bytes each,
// and sixteen to spare, which escaping overruns what it keeps into.
constexpr std::size_t escaped_room(std::size_t size) { return 3 * size + 16; }
