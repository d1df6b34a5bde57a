// The POSIX side of reading sources: opening, reading, and mapping with a
// guard against pages lost under the mapping.
#include "platform/platform.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix.h"
#include "platform/faults.h"

namespace platform {

int open_descriptor(const char* path, int flags, mode_t mode) {
    int fd;
    do fd = ::open(path, flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    int saved = errno;
    ::close(fd);
    errno = saved;
    return moved;
}

file_time time_of(const timespec& t) { return static_cast<file_time>(t.tv_sec) * 1000000000 + t.tv_nsec; }

file_stamp stamp_of(const struct stat& status) {
#ifdef __APPLE__
    file_time modified = time_of(status.st_mtimespec), changed = time_of(status.st_ctimespec);
#else
    file_time modified = time_of(status.st_mtim), changed = time_of(status.st_ctim);
#endif
    return {{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)},
            static_cast<std::int64_t>(status.st_size),
            modified,
            changed};
}

file_time coarse_now() {
    timespec now{};
#ifdef CLOCK_REALTIME_COARSE
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
#else
    ::clock_gettime(CLOCK_REALTIME, &now);
#endif
    return time_of(now);
}

bool open_source(const std::string& path, source_file& file) {
    if (faults::trip(faults::seam_call::open_source)) return false;
    // Standard input is taken as it is: opening /dev/stdin anew fails where
    // it is a socket, as the pipes some programs start others with are.
    int fd = path == "/dev/stdin" ? ::fcntl(0, F_DUPFD_CLOEXEC, 0) : open_descriptor(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return false;
    }
    file.handle = fd;
    file.regular = S_ISREG(status.st_mode);
    file.size = file.regular ? static_cast<std::size_t>(status.st_size) : 0;
    file.identity = stamp_of(status).identity;
    return true;
}

std::ptrdiff_t read_source(source_file& file, char* into, std::size_t size) {
    if (faults::trip(faults::seam_call::read_source)) return -1;
    for (;;) {
        ssize_t got = ::read(static_cast<int>(file.handle), into, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

void close_source(source_file& file) {
    if (file.handle >= 0) ::close(static_cast<int>(file.handle));
    file.handle = -1;
}

namespace {

// The one mapping that the bus-error handler guards; a second source mapped
// while it lives is read instead.
std::atomic<char*> guarded_begin{nullptr};
std::atomic<char*> guarded_end{nullptr};
volatile std::sig_atomic_t guarded_pages_lost = 0;
std::uintptr_t page_size = 4096;  // read before the handler is installed: sysconf is not signal-safe

// A read of a page that the file no longer holds raises SIGBUS. Inside the
// guarded mapping, the rest of it is replaced by zero pages and the read is
// done again; anywhere else it is a real fault and ends the process as it
// would have without this handler.
extern "C" void on_bus_error(int, siginfo_t* info, void*) {
    char* at = static_cast<char*>(info->si_addr);
    char* begin = guarded_begin.load();
    char* end = guarded_end.load();
    if (begin && at >= begin && at < end) {
        auto first = reinterpret_cast<std::uintptr_t>(at) / page_size * page_size;
        void* zeros = ::mmap(reinterpret_cast<void*>(first), reinterpret_cast<std::uintptr_t>(end) - first, PROT_READ,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros != MAP_FAILED) {
            guarded_pages_lost = 1;
            return;
        }
    }
    ::signal(SIGBUS, SIG_DFL);
}

void guard_against_lost_pages() {
    static const bool installed = [] {
        page_size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = on_bus_error;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, nullptr) == 0;
    }();
    (void)installed;
}

struct unmap_source {
    std::size_t size;
    void operator()(const char* mapped) const {
        char* at = const_cast<char*>(mapped);
        char* expected = at;
        if (guarded_begin.compare_exchange_strong(expected, nullptr)) {
            guarded_end = nullptr;
            guarded_pages_lost = 0;
        }
        ::munmap(at, size);
    }
};

}  // namespace

std::shared_ptr<const char> map_source(const source_file& file, std::size_t size) {
    if (faults::trip(faults::seam_call::map_source)) return nullptr;
    char* expected = nullptr;
    if (size == 0 || !guarded_begin.compare_exchange_strong(expected, reinterpret_cast<char*>(1))) return nullptr;
#ifdef MAP_POPULATE
    constexpr int populate = MAP_POPULATE;  // read ahead in one go: the pages are all read at once anyway
#else
    constexpr int populate = 0;
#endif
    void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | populate, static_cast<int>(file.handle), 0);
    if (at == MAP_FAILED) {
        guarded_begin = nullptr;
        return nullptr;
    }
    guard_against_lost_pages();
    char* begin = static_cast<char*>(at);
    guarded_pages_lost = 0;
    guarded_end = begin + size;
    guarded_begin = begin;
    return std::shared_ptr<const char>(begin, unmap_source{size});
}

bool mapping_lost_pages(const char* mapping) {
    return mapping && guarded_begin.load() == mapping && guarded_pages_lost != 0;
}

}  // namespace platform
