#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// --help and --version, wherever they stand before "--", are answered on
// `out` before anything else is looked at, as GNU programs do; the result is
// then the exit status.
inline std::optional<int> answer_help_or_version(const std::vector<std::string>& args, const char* usage,
                                                 const char* version_line, std::FILE* out) {
    for (const std::string& arg : args) {
        if (arg == "--") break;
        if (arg == "--help" || arg == "--version") {
            std::fputs(arg == "--help" ? usage : version_line, out);
            return 0;
        }
    }
    return std::nullopt;
}
