#pragma once

// Letters A to Z in lower case, every other byte as it is: keywords, file
// names, settings and protocol headers are compared so, whatever the locale.

#include <string>
#include <string_view>

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ascii_lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}
