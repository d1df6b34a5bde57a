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

bool write_fully(output_file& file, std::string_view text) {
    while (!text.empty()) {
        ssize_t put = ::write(file.fd, text.data(), text.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(put));
        file.written += put;
    }
    return true;
}

// Cuts what is left of an earlier, longer file beyond the new output. A file
// that was empty and stays empty gets no write, so it is marked as modified
// now, as emptying it would have done: builds compare these times.
bool cut_old_tail(const output_file& file) {
    if (file.old_size < 0) return true;  // not a regular file: nothing to cut
    if (file.written == 0 && file.old_size == 0) return ::futimens(file.fd, nullptr) == 0;
    return file.old_size <= file.written || ::ftruncate(file.fd, file.written) == 0;
}

// Once a write has failed the file takes no more output, so that the quiet
// close of an unwinding failure does not retry it.
void write_or_fail(output_file& file, std::string_view text) {
    if (write_fully(file, text)) return;
    file.used = 0;
    cut_old_tail(file);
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
    : fd(other.fd),
      path(std::move(other.path)),
      buffer(std::move(other.buffer)),
      used(other.used),
      written(other.written),
      old_size(other.old_size) {
    other.fd = -1;
}

output_file::~output_file() {
    if (fd < 0) return;
    write_fully(*this, {buffer.get(), used});
    cut_old_tail(*this);
    ::close(fd);
}

output_file create_output_file(std::string path, const file_identity& source) {
    output_file file;
    file.buffer = std::make_unique_for_overwrite<char[]>(output_buffer_size);
    // Opened without truncation: the check against the source comes before a
    // single byte of an existing file is lost.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) write_error(path);
    struct stat status {};
    if (::fstat(fd, &status) != 0 ||
        (status.st_dev == source.device && status.st_ino == source.inode)) {
        ::close(fd);
        write_error(path);
    }
    file.fd = fd;
    file.old_size = S_ISREG(status.st_mode) ? status.st_size : -1;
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
    bool cut = cut_old_tail(file);
    int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0 || !cut) write_error(file.path);
}
