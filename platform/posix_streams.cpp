// The POSIX side of the standard streams and of files read or replaced
// whole.
#include "platform/platform.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if __has_include(<stdio_ext.h>)
#include <stdio_ext.h>
#endif

#include "platform/posix.h"

namespace platform {

void fill_closed_standard_streams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0) continue;
        int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

void use_binary_standard_streams() {}  // POSIX streams are bytes

void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

// Under WebAssembly every standard stream claims to be a terminal, piped or
// not; none is taken for one, so that output is the same wherever it goes.
bool is_terminal(std::FILE* stream) {
#ifdef __EMSCRIPTEN__
    (void)stream;
    return false;
#else
    return ::isatty(::fileno(stream)) == 1;
#endif
}

bool is_fully_buffered(std::FILE* stream) {
#if __has_include(<stdio_ext.h>)
    return ::__fbufsize(stream) > 1 && ::__flbf(stream) == 0;
#else
    (void)stream;
    return false;
#endif
}

void write_stream(std::FILE* stream, std::string_view bytes) {
#if defined(__GLIBC__)
    ::fwrite_unlocked(bytes.data(), 1, bytes.size(), stream);  // one thread writes messages
#else
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
#endif
}

std::ptrdiff_t read_standard_input(char* into, std::size_t size) {
    for (;;) {
        ssize_t got = ::read(STDIN_FILENO, into, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

bool write_standard_output(std::string_view bytes) { return write_output({STDOUT_FILENO}, bytes) == bytes.size(); }

bool read_whole_file(const std::string& path, std::string& bytes, file_stamp& stamp, std::string& reason) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    // Closed however the read ends, running out of memory included.
    struct closing {
        int fd;
        ~closing() {
            if (fd >= 0) ::close(fd);
        }
    } opened{open_descriptor(path.c_str(), O_RDONLY | O_NONBLOCK)};
    int fd = opened.fd;
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        reason = S_ISDIR(status.st_mode) ? "is a folder" : "not a regular file";
        return false;
    }
    stamp = stamp_of(status);
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    advise_huge_pages(bytes.data(), bytes.capacity());
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    int error = 0;
    for (ssize_t got; done < bytes.size(); done += static_cast<std::size_t>(got)) {
        got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            got = 0;
        else if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
    }
    if (done == bytes.size()) return true;
    reason = error ? std::strerror(error) : "it was cut short while being read";
    return false;
}

}  // namespace platform

namespace platform {

std::string current_directory() {
    std::string folder(4096, '\0');
    while (!::getcwd(folder.data(), folder.size())) {
        if (errno != ERANGE || folder.size() > (std::size_t{1} << 20)) return {};
        folder.resize(folder.size() * 2);
    }
    folder.resize(std::char_traits<char>::length(folder.c_str()));
    return folder;
}

}  // namespace platform
