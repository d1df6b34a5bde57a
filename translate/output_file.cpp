#include "translate/output_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "translate/failure.h"

namespace {

constexpr std::size_t flush_threshold = std::size_t{64} << 10;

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
    file.buffer.clear();
    ::close(file.fd);
    file.fd = -1;
    write_error(file.path);
}

}  // namespace

output_file::output_file(output_file&& other) noexcept
    : fd(other.fd), path(std::move(other.path)), buffer(std::move(other.buffer)) {
    other.fd = -1;
}

output_file::~output_file() {
    if (fd < 0) return;
    write_fully(fd, buffer);
    ::close(fd);
}

output_file create_output_file(std::string path, const file_identity& source) {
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
    output_file file;
    file.fd = fd;
    file.path = std::move(path);
    return file;
}

void write_output(output_file& file, std::string_view text) {
    if (file.fd < 0) write_error(file.path);
    if (file.buffer.size() + text.size() <= flush_threshold) {
        file.buffer += text;
        return;
    }
    write_or_fail(file, file.buffer);
    file.buffer.clear();
    if (text.size() >= flush_threshold)
        write_or_fail(file, text);
    else
        file.buffer += text;
}

void close_output(output_file& file) {
    if (file.fd < 0) return;
    write_or_fail(file, file.buffer);
    file.buffer.clear();
    int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0) write_error(file.path);
}
