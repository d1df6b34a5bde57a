#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "syntax/byte_scan.h"
#include "syntax/descriptor.h"

// The source as the translator reads it: its bytes up to the first 0x1A,
// which ends the input, and the position of the next line. Every reader at
// every depth takes its lines from this one stream, so each level consumes
// exactly the lines of its own block.
struct source_stream {
    std::string data;  // the bytes, when they were read
    std::size_t position = 0;
    // Where the next zero byte stands at or after `zero_from`, so that lines
    // are cut at one without a scan of every line (npos: none).
    std::size_t next_zero = 0;
    std::size_t zero_from = std::string::npos;  // npos: not looked for yet
    file_identity identity{};  // so that no output file can overwrite the source
    // The bytes, when the file was mapped instead (map_source_file), and what
    // keeps the mapping.
    std::string_view mapped{};
    std::shared_ptr<char> mapping{};

    std::string_view bytes() const { return mapping ? mapped : std::string_view(data); }
};

// Asks for huge pages for the `size` bytes at `data`, not yet touched,
// where that pays: filling a buffer of many megabytes costs one page fault
// every 4 KB otherwise.
void advise_huge_pages(void* data, std::size_t size);

// Reserves room for `size` bytes in `data`, in huge pages where that pays.
void prefer_huge_pages(std::string& data, std::size_t size);

// Reads the whole source before any output is created, so that an unreadable
// source (missing, a folder, an I/O error) leaves no file behind. Fails with
// "File read error: <path>". With `map`, a regular file is mapped where the
// system allows (map_source_file) and read otherwise.
source_stream load_source(const std::string& path, bool map = false);

[[noreturn]] void source_read_error(const std::string& path);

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

[[noreturn]] void end_of_input_inside_block();

// Finds the next zero byte from `from` on and keeps where it stands.
std::size_t find_next_zero(source_stream& source, std::size_t from);

// Points `text` at the next line's text: without its line end and leading
// spaces, and cut at a zero byte. The text is raw, as it stands in the
// source, and stays valid while the source's data is unchanged; it is
// escaped (escape_text) where it is written out or quoted. Escaping changes
// no test that reading makes, since no keyword, brace or comment mark holds
// a byte that it replaces. At the end of the input: false when
// `eof_allowed`, otherwise a silent failure with status 1 (the source ends
// inside a block).
//
// It runs for every line of every program, so it is inline, and what it
// rarely does stands apart (above).
inline bool read_source_line(source_stream& source, bool eof_allowed, std::string_view& text) {
    std::string_view bytes = source.bytes();
    const char* data = bytes.data();
    const char* p = data + source.position;
    const char* end = data + bytes.size();
    if (p == end) {
        if (eof_allowed) return false;
        end_of_input_inside_block();
    }
    // The leading spaces, which indent, are passed first, so that a deep
    // indentation is read once; a line feed or CR is not a space.
    p = byte_scan::skip_byte(p, end, ' ');
    const char* line_feed = byte_scan::find_byte(p, end, '\n');
    const char* line_end = line_feed ? line_feed : end;
    source.position = static_cast<std::size_t>((line_feed ? line_feed + 1 : end) - data);
    // CR LF reads as LF; a CR anywhere else is an ordinary character.
    if (line_feed && line_end != p && line_end[-1] == '\r') --line_end;
    // A zero byte ends the line's text; the rest of the line is dropped.
    std::size_t from = static_cast<std::size_t>(p - data);
    std::size_t zero = source.next_zero;
    if (from < source.zero_from || zero < from) zero = find_next_zero(source, from);  // a reader may start over
    text = {p, std::min(line_end, data + std::min(zero, bytes.size()))};
    return true;
}
