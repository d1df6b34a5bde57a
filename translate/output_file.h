#pragma once

#include <cstring>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "syntax/escape.h"

// Output is written in pieces of this size, each at an offset that is a
// multiple of it but the file's last: a file system that caches a file in
// large pages fills them whole, where a write ending inside a page makes
// the next one split it (a first build of many megabytes takes a third
// longer when its writes are a few bytes short of this).
constexpr std::size_t output_piece_size = std::size_t{64} << 10;

// What the buffer holds past a full piece: a line that crosses into the
// next piece is still stored in one step, and what crossed is moved to
// the buffer's start once the piece is written.
constexpr std::size_t output_spill_size = std::size_t{16} << 10;
constexpr std::size_t output_buffer_size = output_piece_size + output_spill_size;

// An output file written through a buffer. Every write error is a failure
// ("File write error: <path>"), met at the latest by close_output. A file
// still open when a failure unwinds past it is flushed and closed, so that
// everything written so far reaches the disk; what that clean-up cannot do
// is kept for take_cleanup_failures.
//
// An existing file is overwritten from its start and cut to the new length
// when it is closed (or when a failure or a signal ends the run), rather
// than truncated to nothing first: on common file systems emptying a file
// that holds data costs many times more than writing it. The file ends up
// holding exactly the bytes written, whether the run succeeds or fails.
//
// A file opened `locked` is locked while it is open, so that a second run
// writing the same name waits instead of mixing its output into this one.
// The translator locks the index, which it holds open to the end: every run
// that writes the same outputs writes the same index first, so it waits
// there. A lock on each function file as well cost 7% of a first build of
// many small files, and would only order two runs whose different indexes
// name one function file, which lose one run's file either way.
struct output_file {
    platform::output_handle handle;
    std::string path;
    std::unique_ptr<char[]> buffer;  // output_buffer_size bytes
    std::size_t used = 0;            // bytes in the buffer, fewer than a piece between writes
    std::int64_t written = 0;        // bytes already in the file
    std::int64_t old_size = -1;      // what a regular file held before; -1 for others
    platform::file_identity identity{};
    platform::file_time old_time = 0;   // the file's modification time when it was opened
    platform::file_time opened_at = 0;  // a clock reading from just before it was opened

    output_file() = default;
    output_file(output_file&& other) noexcept;
    output_file& operator=(output_file&&) = delete;
    ~output_file();
};

// Creates the file at `path` or opens it for rewriting, refusing a path that
// leads to one of the `refused` files (the source, whose loss would lose the
// input, or an output this run is still writing).
output_file create_output_file(std::string path, std::span<const platform::file_identity> refused, bool locked);

void write_output_through(output_file& file, std::string_view text);
void write_output_piece(output_file& file);

// Once the buffer holds a piece, the piece is written.
inline void write_full_piece(output_file& file) {
    if (file.used >= output_piece_size) write_output_piece(file);
}

inline void write_output(output_file& file, std::string_view text) {
    if (text.size() <= output_buffer_size - file.used) {
        std::memcpy(file.buffer.get() + file.used, text.data(), text.size());
        file.used += text.size();
        write_full_piece(file);
    } else {
        write_output_through(file, text);
    }
}

void write_output_escaped_through(output_file& file, std::string_view raw);

// Writes `raw` escaped (escape_text) straight into the buffer, so that a
// source line is copied once on its way out.
inline void write_output_escaped(output_file& file, std::string_view raw) {
    if (escaped_room(raw.size()) <= output_buffer_size - file.used) {
        const char* p = raw.data();
        char* start = file.buffer.get() + file.used;
        file.used += static_cast<std::size_t>(escape_into(p, p + raw.size(), start) - start);
        write_full_piece(file);
    } else {
        write_output_escaped_through(file, raw);
    }
}

// One line of a definition: `head`, `raw` escaped, then `tail` (at most
// eight bytes), stored in one step when the buffer has room. Sixteen bytes
// after `head` and eight from the start of `tail` may be read: they are
// copied in whole chunks, each overrunning into room that the next piece
// overwrites.
inline void write_output_line(output_file& file, std::string_view head, std::string_view raw, std::string_view tail) {
    if (head.size() + escaped_room(raw.size()) + tail.size() > output_buffer_size - file.used) {
        write_output(file, head);
        write_output_escaped(file, raw);
        write_output(file, tail);
        return;
    }
    char* o = file.buffer.get() + file.used;
    for (std::size_t at = 0; at < head.size(); at += 16) std::memcpy(o + at, head.data() + at, 16);
    o += head.size();
    const char* p = raw.data();
    o = escape_into(p, p + raw.size(), o);
    std::memcpy(o, tail.data(), 8);
    file.used = static_cast<std::size_t>(o + tail.size() - file.buffer.get());
    write_full_piece(file);
}

void close_output(output_file& file);

// The messages ("File write error: <path>\n") of files whose clean-up after
// a failure did not succeed, since the last call; a destructor cannot throw.
std::string take_cleanup_failures();
