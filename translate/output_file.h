#pragma once

#include <string>
#include <string_view>

#include <sys/types.h>

// Which file a path leads to, whatever the path's spelling.
struct file_identity {
    dev_t device;
    ino_t inode;
};

// An output file written through a buffer. Every write error is a failure
// ("File write error: <path>"), met at the latest by close_output. A file
// still open when a failure unwinds past it is flushed and closed quietly,
// so that everything written so far reaches the disk.
struct output_file {
    int fd = -1;
    std::string path;
    std::string buffer;

    output_file() = default;
    output_file(output_file&& other) noexcept;
    output_file& operator=(output_file&&) = delete;
    ~output_file();
};

// Creates or truncates the file at `path`, refusing a path that leads to
// `source`: truncating it would lose the input.
output_file create_output_file(std::string path, const file_identity& source);

void write_output(output_file& file, std::string_view text);
void close_output(output_file& file);
