// The POSIX side of the standard streams and of files read or replaced
// whole.
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif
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

// The shell has expanded wildcards already.
std::vector<std::string> command_line_arguments(int argc, char** argv, bool) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

void use_binary_standard_streams() {}  // POSIX streams are bytes

void write_consoles_as_utf16() {}  // a terminal reads the bytes as they are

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

bool shows_colour_sequences(std::FILE*) { return true; }  // terminals take them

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

namespace {

// The whole of the regular file open at `fd`.
// Reads into `bytes` until it is full or the file ends; how much came, and
// the error that stopped it (0 at the end of the file).
std::size_t read_into(int fd, std::string& bytes, int& error) {
    std::size_t done = 0;
    error = 0;
    for (ssize_t got; done < bytes.size(); done += static_cast<std::size_t>(got)) {
        got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            got = 0;
        else if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
    }
    return done;
}

bool read_descriptor(int fd, std::string& bytes, file_stamp& stamp, std::string& reason) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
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
    int error = 0;
    if (read_into(fd, bytes, error) == bytes.size()) return true;
    reason = error ? std::strerror(error) : "it was cut short while being read";
    return false;
}

// Without O_NONBLOCK, opening a FIFO waits for a writer.
int open_to_read(const std::string& path, std::string& reason) {
    int fd = open_descriptor(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) reason = std::strerror(errno);
    return fd;
}

// Closed however the read ends, running out of memory included.
struct closing {
    int fd;
    ~closing() {
        if (fd >= 0) ::close(fd);
    }
};

bool lock_for_rewrite(int fd) {
    int result;
    do result = ::flock(fd, LOCK_EX);
    while (result != 0 && errno == EINTR);
    return result == 0 || errno == ENOSYS || errno == ENOLCK ||
           errno == EOPNOTSUPP;  // no locks there: none to wait for
}

}  // namespace

bool read_whole_file(const std::string& path, std::string& bytes, file_stamp& stamp, std::string& reason) {
    closing opened{open_to_read(path, reason)};
    return opened.fd >= 0 && read_descriptor(opened.fd, bytes, stamp, reason);
}

namespace {

// The kernel's own file systems (/proc, /sys and their kind) show their
// state as regular files of no size: what such a file holds is the
// running system's (a process's environment), never a script.
#if defined(__linux__)
bool of_the_kernel(const struct statfs& system) {
    constexpr unsigned long kinds[] = {
        0x9fa0,      // proc
        0x62656572,  // sysfs
        0x64626720,  // debugfs
        0x74726163,  // tracefs
        0x73636673,  // securityfs
        0x27e0eb,    // cgroup
        0x63677270,  // cgroup2
        0x62656570,  // configfs
        0xde5e81e4,  // efivarfs
        0xcafe4a11,  // bpf
        0x6165676c,  // pstore
    };
    unsigned long kind = static_cast<unsigned long>(system.f_type) & 0xffffffffUL;
    return std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
}

bool of_the_kernel(int fd) {
    struct statfs system {};
    return ::fstatfs(fd, &system) == 0 && of_the_kernel(system);
}

bool of_the_kernel(const char* path) {
    struct statfs system {};
    return ::statfs(path, &system) == 0 && of_the_kernel(system);
}
#else
bool of_the_kernel(int) { return false; }
bool of_the_kernel(const char*) { return false; }
#endif

}  // namespace

bool read_file_start(const std::string& path, std::size_t size, std::string& bytes) {
    std::string reason;
    closing opened{open_to_read(path, reason)};
    struct stat status {};
    if (opened.fd < 0 || ::fstat(opened.fd, &status) != 0 || !S_ISREG(status.st_mode) || of_the_kernel(opened.fd))
        return false;
    // No more than the file holds is taken: a start of 64 MB asked of a
    // small file costs its size.
    size = std::min(size, static_cast<std::size_t>(status.st_size) + 1);
    bytes.assign(size, '\0');
    int error = 0;
    bytes.resize(read_into(opened.fd, bytes, error));
    return true;
}

bool is_regular_file(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && !of_the_kernel(path.c_str());
}

file_lock::~file_lock() {
    if (handle >= 0) ::close(static_cast<int>(handle));
}

// A run that waited for the lock may find the path renamed over meanwhile:
// it then locks the file that the path names now.
bool read_file_to_rewrite(const std::string& path, std::string& bytes, file_stamp& stamp, file_lock& lock,
                          std::string& reason) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        closing opened{open_to_read(path, reason)};
        if (opened.fd < 0) return false;
        struct stat held {
        }, named{};
        if (::fstat(opened.fd, &held) == 0 && S_ISREG(held.st_mode) && !lock_for_rewrite(opened.fd)) {
            reason = std::strerror(errno);
            return false;
        }
        if (::stat(path.c_str(), &named) == 0 && (named.st_dev != held.st_dev || named.st_ino != held.st_ino)) continue;
        if (!read_descriptor(opened.fd, bytes, stamp, reason)) return false;
        lock.handle = std::exchange(opened.fd, -1);
        return true;
    }
    reason = "it was replaced again and again while being read";
    return false;
}

}  // namespace platform

namespace platform {

std::string nameable_path(std::string_view path) { return std::string(path); }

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
