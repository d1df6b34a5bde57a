// The small queries of memory and processor that reading large sources
// uses, for every system in one place.
#include "platform/platform.h"

#include <cstdint>

#ifdef _WIN32
#include "platform/windows.h"
#else
#include <sys/mman.h>
#include <unistd.h>
// The C library's header names _Bool, which only GCC accepts in C++.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#define BLOCKCFG_LIBC_CPU_FEATURES 1
#include <sys/platform/x86.h>
#endif
#endif

namespace platform {

// Filling a buffer of many megabytes costs one page fault every 4 KB, which
// took half the time of checking a large source; where the system grants
// huge pages on request, a large buffer asks for them. Windows grants large
// pages only to accounts with a privilege that programs do not have.
void advise_huge_pages(void* data, std::size_t size) {
#if defined(_WIN32) || !defined(MADV_HUGEPAGE)
    (void)data;
    (void)size;
#else
    constexpr std::size_t worth_it = std::size_t{4} << 20;
    if (size < worth_it) return;
    auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto start = reinterpret_cast<std::uintptr_t>(data);
    std::uintptr_t first = (start + page - 1) / page * page;
    std::uintptr_t last = (start + size) / page * page;
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

std::size_t memory_available() {
#ifdef _WIN32
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return ::GlobalMemoryStatusEx(&status) ? static_cast<std::size_t>(status.ullAvailPhys) : 0;
#else
#ifdef _SC_AVPHYS_PAGES
    long pages = ::sysconf(_SC_AVPHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) return static_cast<std::size_t>(pages) * static_cast<std::size_t>(page);
#endif
    return 0;
#endif
}

// Where the C library has asked the processor already, its answer is
// taken: asking again costs a run of cpuid instructions at start, each a
// trap to the host on a virtual machine.
bool cpu_can_shuffle() {
#if BLOCKCFG_LIBC_CPU_FEATURES
    return CPU_FEATURE_ACTIVE(SSSE3);
#elif defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("ssse3");
#else
    return false;
#endif
}

}  // namespace platform
