#pragma once

// Escaping as the language defines it, one byte at a time, for the tests to
// hold the translator's fast escaping against: '"', '$' and '%' become %22,
// %24 and %25, and a zero byte ends the text.

#include <string>
#include <string_view>

inline std::string escaped_by_bytes(std::string_view raw) {
    std::string out;
    for (char c : raw) {
        if (c == '\0') break;
        if (c == '"')
            out += "%22";
        else if (c == '$')
            out += "%24";
        else if (c == '%')
            out += "%25";
        else
            out += c;
    }
    return out;
}
