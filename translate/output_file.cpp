#include "translate/output_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "translate/failure.h"

namespace {

[[noreturn]] void write_error(const std::string& path) {
    fail(1, "File write error: " + path + "\n");
}

bool write_fully(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t put = ::write(fd, text.data(), text.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// Once a write has failed the file takes no more output, so that the quiet
// close of an unwinding failure does not retry it.
void write_or_fail(output_file& file, std::string_view text) {
    if (write_fully(file.fd, text)) return;
    file.used = 0;
    ::close(file.fd);
    file.fd = -1;
    write_error(file.path);
}

void flush_buffer(output_file& file) {
    write_or_fail(file, {file.buffer.get(), file.used});
    file.used = 0;
}

}  // namespace

output_file::output_file(output_file&& other) noexcept
    : fd(other.fd), path(std::move(other.path)), buffer(std::move(other.buffer)), used(other.used) {
    other.fd = -1;
    other.used = 0;
}

output_file::~output_file() {
    if (fd < 0) return;
    write_fully(fd, {buffer.get(), used});
    ::close(fd);
}

output_file create_output_file(std::string path, const file_identity& source) {
    output_file file;
    file.buffer = std::make_unique_for_overwrite<char[]>(output_buffer_size);
    // Opened without truncation first: the check against the source must
    // come before a single byte of an existing file is lost.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) write_error(path);
    struct stat status {};
    bool usable = ::fstat(fd, &status) == 0 &&
                  !(status.st_dev == source.device && status.st_ino == source.inode);
    if (usable && S_ISREG(status.st_mode) && status.st_size > 0)
        usable = ::ftruncate(fd, 0) == 0;
    if (!usable) {
        ::close(fd);
        write_error(path);
    }
    file.fd = fd;
    file.path = std::move(path);
    return file;
}

// The buffer is full: it is written, and so is a text too large to buffer.
void write_output_through(output_file& file, std::string_view text) {
    if (file.fd < 0) write_error(file.path);
    flush_buffer(file);
    if (text.size() >= output_buffer_size) {
        write_or_fail(file, text);
    } else {
        std::memcpy(file.buffer.get(), text.data(), text.size());
        file.used = text.size();
    }
}

void close_output(output_file& file) {
    if (file.fd < 0) return;
    flush_buffer(file);
    int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0) write_error(file.path);
}
