#pragma once

// What the report forms share: a diagnostic's place as their readers count
// it, the files of one report with their lines, and the text written in
// pieces as it is made.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/report.h"
#include "platform/platform.h"
#include "syntax/source_lines.h"

namespace report_detail {

// The length of the UTF-8 sequence at `i`, or 0 where the bytes there are
// no UTF-8 (a stray, cut, overlong or surrogate sequence).
inline std::size_t utf8_length_at(std::string_view text, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    if (length == 0 || i + length > text.size()) return 0;
    std::uint32_t point = length == 1 ? c : c & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) {
        unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xc0) != 0x80) return 0;
        point = (point << 6) | (next & 0x3f);
    }
    constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < least[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return 0;
    return length;
}

inline bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

inline const char* severity_name(severity level) {
    return level == severity::error ? "error" : level == severity::warning ? "warning" : "note";
}

// A place as the reports' readers count it: lines from 1, columns in
// bytes from 1, a range that ends before `end_column`; line 0 for the
// whole file.
struct location {
    std::size_t line = 0;
    std::size_t column = 0;
    std::size_t end_column = 0;
};

// The files of one report by name, with their lines, so that a note can
// point into another of them. A file's lines are found when a place in it
// is first asked for: a clean file of a million lines costs nothing here.
struct report_files {
    const std::vector<checked_file>& files;
    mutable std::vector<std::optional<line_index>> found;  // where the checker found none

    explicit report_files(const std::vector<checked_file>& all) : files(all), found(all.size()) {}

    // The checker's own, where it needed them.
    const line_index& lines_of(std::size_t file) const {
        const check_result& result = files[file].result;
        if (!result.lines.starts.empty()) return result.lines;
        if (!found[file]) found[file] = index_lines(result.data);
        return *found[file];
    }

    std::size_t find(const std::string& name) const {
        for (std::size_t i = 0; i < files.size(); ++i)
            if (files[i].name == name) return i;
        return files.size();
    }

    // Both columns count from the start of the line the range begins on.
    location where(std::size_t file, byte_range range) const {
        if (file >= files.size() || !range.is_somewhere()) return {};
        const line_index& lines = lines_of(file);
        std::size_t line = line_at(lines, range.from);
        std::size_t start = lines.starts[line - 1];
        return {line, range.from - start + 1, range.to - start + 1};
    }

    std::string_view line_text(std::size_t file, std::size_t line) const {
        if (file >= files.size() || line == 0) return {};
        return raw_line(lines_of(file), files[file].result.data, line);
    }
};

// The report as it is written: in pieces of many lines, each one write,
// and what is left at the end (a diagnostic per line would be two writes
// each to an unbuffered standard error).
struct report_text {
    std::FILE* out;
    std::string text{};
    static constexpr std::size_t piece = 64 << 10;

    void format(const char* pattern, ...) {
        char small[256];
        va_list args, again;
        va_start(args, pattern);
        va_copy(again, args);
        int size = std::vsnprintf(small, sizeof small, pattern, args);
        va_end(args);
        if (size > 0 && static_cast<std::size_t>(size) < sizeof small) {
            text.append(small, static_cast<std::size_t>(size));
        } else if (size > 0) {
            std::size_t at = text.size();
            text.resize(at + static_cast<std::size_t>(size) + 1);
            std::vsnprintf(text.data() + at, static_cast<std::size_t>(size) + 1, pattern, again);
            text.resize(at + static_cast<std::size_t>(size));
        }
        va_end(again);
        if (text.size() >= piece) flush();
    }
    void flush() {
        platform::write_stream(out, text);
        text.clear();
    }
    // Also where a failure unwinds through the report.
    ~report_text() { flush(); }
};

}  // namespace report_detail
