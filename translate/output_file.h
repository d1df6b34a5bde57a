#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <sys/types.h>

// Which file a path leads to, whatever the path's spelling.
struct file_identity {
    dev_t device;
    ino_t inode;
};

// Output is collected up to this size before it is written.
constexpr std::size_t output_buffer_size = std::size_t{64} << 10;

// An output file written through a buffer. Every write error is a failure
// ("File write error: <path>"), met at the latest by close_output. A file
// still open when a failure unwinds past it is flushed and closed quietly,
// so that everything written so far reaches the disk.
//
// An existing file is overwritten from its start and cut to the new length
// when it is closed (or when a failure closes it), rather than truncated to
// nothing first: on common file systems emptying a file that holds data
// costs many times more than writing it. The file ends up holding exactly
// the bytes written, whether the run succeeds or fails.
struct output_file {
    int fd = -1;
    std::string path;
    std::unique_ptr<char[]> buffer;  // output_buffer_size bytes
    std::size_t used = 0;            // bytes in the buffer
    off_t written = 0;               // bytes already in the file
    off_t old_size = -1;             // what a regular file held before; -1 for others

    output_file() = default;
    output_file(output_file&& other) noexcept;
    output_file& operator=(output_file&&) = delete;
    ~output_file();
};

// Creates the file at `path` or opens it for rewriting, refusing a path that
// leads to `source`: rewriting it would lose the input.
output_file create_output_file(std::string path, const file_identity& source);

void write_output_through(output_file& file, std::string_view text);

inline void write_output(output_file& file, std::string_view text) {
    if (text.size() <= output_buffer_size - file.used) {
        std::memcpy(file.buffer.get() + file.used, text.data(), text.size());
        file.used += text.size();
    } else {
        write_output_through(file, text);
    }
}

void close_output(output_file& file);
