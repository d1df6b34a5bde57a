// The Windows console as a reader of UTF-8: where standard output or error
// is a console, the programs' bytes reach it through a pipe that a thread
// of its own empties, writing each whole UTF-8 sequence as UTF-16 with the
// console's own call. Where a stream is a file or a pipe, the bytes go as
// they are.
#include "platform/windows.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace platform {

namespace {

struct console_route {
    HANDLE console = nullptr;  // the console the stream was
    HANDLE reader = nullptr;   // the pipe's end the thread reads
    HANDLE thread = nullptr;
};

console_route routes[3];  // by descriptor: 1 and 2

// Writes `bytes` to the console as UTF-16, but for an unfinished sequence
// at the end, which is kept in `pending` for the next read.
void write_utf16(HANDLE console, std::string& pending) {
    std::size_t whole = pending.size();
    // Back over a sequence cut off at the end: at most three bytes.
    for (std::size_t back = 1; back <= 3 && back <= pending.size(); ++back) {
        auto byte = static_cast<unsigned char>(pending[pending.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;
        std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (length > back) whole = pending.size() - back;
        break;
    }
    std::wstring wide;
    if (whole > 0) {
        int size = ::MultiByteToWideChar(CP_UTF8, 0, pending.data(), static_cast<int>(whole), nullptr, 0);
        wide.resize(static_cast<std::size_t>(size > 0 ? size : 0));
        ::MultiByteToWideChar(CP_UTF8, 0, pending.data(), static_cast<int>(whole), wide.data(), size);
    }
    for (std::size_t done = 0; done < wide.size();) {
        DWORD wrote = 0;
        DWORD asked = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
        if (!::WriteConsoleW(console, wide.data() + done, asked, &wrote, nullptr) || wrote == 0) break;
        done += wrote;
    }
    pending.erase(0, whole);
}

DWORD WINAPI copy_to_console(void* parameter) {
    console_route& route = *static_cast<console_route*>(parameter);
    std::string pending;
    char buffer[4096];
    for (DWORD got = 0; ::ReadFile(route.reader, buffer, sizeof buffer, &got, nullptr) && got > 0;) {
        pending.append(buffer, got);
        write_utf16(route.console, pending);
    }
    if (!pending.empty()) write_utf16(route.console, pending += '\0'), void();
    return 0;
}

// At the end of the run: what the streams hold reaches the pipes, the pipes
// close, and the threads have written everything before the process ends.
void finish_routes() {
    std::fflush(stdout);
    std::fflush(stderr);
    for (int fd = 1; fd <= 2; ++fd) {
        if (!routes[fd].thread) continue;
        ::_close(fd);
        ::WaitForSingleObject(routes[fd].thread, 5000);
    }
}

bool route(int fd, DWORD std_handle) {
    HANDLE console = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !::GetConsoleMode(console, &mode)) return false;
    HANDLE reader = nullptr, writer = nullptr;
    if (!::CreatePipe(&reader, &writer, nullptr, 0)) return false;
    int piped = ::_open_osfhandle(reinterpret_cast<intptr_t>(writer), _O_BINARY | _O_WRONLY);
    // The console handle stays open: the thread writes to it.
    HANDLE kept = nullptr;
    if (piped < 0 || !::DuplicateHandle(::GetCurrentProcess(), console, ::GetCurrentProcess(), &kept, 0, FALSE,
                                        DUPLICATE_SAME_ACCESS)) {
        ::CloseHandle(reader);
        if (piped < 0)
            ::CloseHandle(writer);
        else
            ::_close(piped);
        return false;
    }
    routes[fd] = {kept, reader, nullptr};
    routes[fd].thread = ::CreateThread(nullptr, 0, copy_to_console, &routes[fd], 0, nullptr);
    if (!routes[fd].thread || ::_dup2(piped, fd) != 0) {
        ::_close(piped);
        return false;
    }
    ::_close(piped);
    ::SetStdHandle(std_handle, reinterpret_cast<HANDLE>(::_get_osfhandle(fd)));
    return true;
}

}  // namespace

void write_consoles_as_utf16() {
    bool any = route(1, STD_OUTPUT_HANDLE);
    any = route(2, STD_ERROR_HANDLE) || any;
    if (any) std::atexit(finish_routes);
}

HANDLE console_of(int fd) { return fd >= 1 && fd <= 2 ? routes[fd].console : nullptr; }

}  // namespace platform
