/*
 * Turns byte offsets into line numbers, line starts and line text. index_lines scans the data
 * once, and line_at and raw_line work from its starts, so an index fits only the data it was built
 * from. The other functions scan the bytes themselves and need no index.
 */
#include "syntax/source_lines.h"

#include <algorithm>
#include <cstring>

#include "syntax/byte_scan.h"

line_index index_lines(std::string_view data) {
    line_index lines;
    lines.starts.push_back(0);
    const char* begin = data.data();
    const char* end = begin + data.size();
    for (const char* p = begin; p != end;) {
        const void* feed = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (!feed) break;
        p = static_cast<const char*>(feed) + 1;
        // A feed that ends the data opens no further line: "a\n" has the one start 0.
        if (p != end) lines.starts.push_back(static_cast<std::size_t>(p - begin));
    }
    return lines;
}

std::size_t line_at(const line_index& lines, std::size_t offset) {
    return static_cast<std::size_t>(std::upper_bound(lines.starts.begin(), lines.starts.end(), offset) -
                                    lines.starts.begin());
}

std::string_view raw_line(const line_index& lines, std::string_view data, std::size_t number) {
    if (number == 0 || number > lines.starts.size()) return {};
    std::size_t start = lines.starts[number - 1];
    std::size_t end = number < lines.starts.size() ? lines.starts[number] : data.size();
    std::string_view line = data.substr(start, end - start);
    if (line.ends_with('\n')) {
        line.remove_suffix(1);
        if (line.ends_with('\r')) line.remove_suffix(1);
    }
    return line;
}

std::size_t line_start_at(std::string_view data, std::size_t offset) {
    const char* feed = byte_scan::find_last_byte(data.data(), data.data() + std::min(offset, data.size()), '\n');
    return feed ? static_cast<std::size_t>(feed - data.data()) + 1 : 0;
}

std::size_t current_line_start(const source_stream& source) {
    std::string_view bytes = source.bytes();
    std::size_t end = source.position;
    // Without this step the search would find the line's own feed: "a\nb\n" at position 4 searches
    // before 3 and gives 2.
    if (end > 0 && bytes[end - 1] == '\n') --end;
    return line_start_at(bytes, end);
}

std::string_view raw_line_at(std::string_view data, std::size_t at) {
    std::string_view rest = data.substr(at);
    std::size_t feed = rest.find('\n');
    // A last line without a feed keeps its CR.
    if (feed == std::string_view::npos) return rest;
    rest = rest.substr(0, feed);
    if (rest.ends_with('\r')) rest.remove_suffix(1);
    return rest;
}

std::size_t text_column(std::string_view raw) {
    std::size_t spaces = raw.find_first_not_of(' ');
    return (spaces == std::string_view::npos ? raw.size() : spaces) + 1;
}

std::size_t find_lone_cr(std::string_view data, std::size_t from) {
    // A CR as the last byte counts as lone.
    for (std::size_t at = data.find('\r', from); at != std::string_view::npos; at = data.find('\r', at + 1))
        if (at + 1 == data.size() || data[at + 1] != '\n') return at;
    return std::string_view::npos;
}
