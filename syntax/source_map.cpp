#include "syntax/source_map.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <memory>

#include <sys/mman.h>
#include <unistd.h>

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
        void* zeros = ::mmap(reinterpret_cast<void*>(first), reinterpret_cast<std::uintptr_t>(end) - first,
                             PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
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
    void operator()(char* at) const {
        char* expected = at;
        if (guarded_begin.compare_exchange_strong(expected, nullptr)) {
            guarded_end = nullptr;
            guarded_pages_lost = 0;
        }
        ::munmap(at, size);
    }
};

}  // namespace

bool map_source_file(int fd, std::size_t size, source_stream& source) {
    char* expected = nullptr;
    if (!guarded_begin.compare_exchange_strong(expected, reinterpret_cast<char*>(1))) return false;
    void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (at == MAP_FAILED) {
        guarded_begin = nullptr;
        return false;
    }
    guard_against_lost_pages();
    char* begin = static_cast<char*>(at);
    guarded_pages_lost = 0;
    guarded_end = begin + size;
    guarded_begin = begin;
    source.mapping = std::shared_ptr<char>(begin, unmap_source{size});
    // Nothing after a 0x1A is part of the input. Looking for it reads every
    // page, so a page that cannot be read fails here, before any output.
    const void* stop = std::memchr(begin, '\x1A', size);
    source.mapped = {begin, stop ? static_cast<std::size_t>(static_cast<const char*>(stop) - begin) : size};
    return true;
}

bool source_cut_short(const source_stream& source) {
    return source.mapping && guarded_begin.load() == source.mapping.get() && guarded_pages_lost != 0;
}
