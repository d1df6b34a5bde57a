// The Windows side of the standard streams, as bytes, and of files read
// whole (to check them, or to rewrite them under a lock). Their replacing is
// windows_replace.cpp.
#include "platform/windows.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <utility>
#include <fcntl.h>
#include <io.h>

namespace platform {

void fill_closed_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::_get_osfhandle(fd) != -1) continue;
        int null = ::_open("NUL", _O_RDWR | _O_BINARY);
        if (null >= 0 && null != fd) {
            ::_dup2(null, fd);
            ::_close(null);
        }
    }
}

// Text mode would write every LF as CR LF and end input at a 0x1A.
void use_binary_standard_streams() {
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

void ignore_broken_pipes() {}  // a write to a closed pipe fails without a signal

// A stream routed to its console as UTF-16 is a terminal still.
bool is_terminal(std::FILE* stream) {
    return console_of(::_fileno(stream)) != nullptr || ::_isatty(::_fileno(stream)) != 0;
}

bool is_fully_buffered(std::FILE*) { return false; }

bool shows_colour_sequences(std::FILE* stream) {
    HANDLE handle = console_of(::_fileno(stream));
    if (!handle) handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) return true;  // not a console
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
           ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

void write_stream(std::FILE* stream, std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stream); }

std::ptrdiff_t read_standard_input(char* into, std::size_t size) {
    DWORD got = 0;
    DWORD asked = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), into, asked, &got, nullptr)) return got;
    return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

bool write_standard_output(std::string_view bytes) {
    native_handle out = reinterpret_cast<native_handle>(::GetStdHandle(STD_OUTPUT_HANDLE));
    return write_output({out}, bytes) == bytes.size();
}

// With the change time, which a program cannot set back as it can the
// time of the last write.
bool stamp_of(HANDLE handle, file_stamp& stamp, DWORD* links, DWORD* attributes) {
    BY_HANDLE_FILE_INFORMATION information{};
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandle(handle, &information) ||
        !::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        return false;
    stamp = stamp_from(information);
    stamp.changed = basic.ChangeTime.QuadPart;
    if (links) *links = information.nNumberOfLinks;
    if (attributes) *attributes = information.dwFileAttributes;
    return true;
}

namespace {

// Why a file could not be opened: a folder, which Windows opens for no
// reader, says so as on POSIX, where the system's words say "Access is
// denied".
std::string open_failure(const std::string& path) {
    if (is_unmatched_pattern(path)) return unmatched_pattern_reason;
    std::string reason = last_error_text();
    std::wstring wide;
    if (!system_path(path, wide)) return reason;
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? "is a folder" : reason;
}

// The whole of the regular file `file`, left open.
// Reads into `bytes` until it is full or the file ends; how much came, and
// whether a read failed.
std::size_t read_into(source_file& file, std::string& bytes, bool& failed) {
    std::size_t done = 0;
    std::ptrdiff_t got = 0;
    for (; done < bytes.size(); done += static_cast<std::size_t>(got))
        if ((got = read_source(file, bytes.data() + done, bytes.size() - done)) <= 0) break;
    failed = got < 0;
    return done;
}

bool read_open_source(source_file& file, std::string& bytes, file_stamp& stamp, std::string& reason) {
    if (!file.regular || !stamp_of(handle_of(file.handle), stamp)) {
        reason = "not a regular file";
        return false;
    }
    bytes.assign(file.size, '\0');
    bool failed = false;
    if (read_into(file, bytes, failed) == bytes.size()) return true;
    reason = failed ? last_error_text() : "it was cut short while being read";
    return false;
}

}  // namespace

bool read_whole_file(const std::string& path, std::string& bytes, file_stamp& stamp, std::string& reason) {
    source_file file;
    if (!open_source(path, file)) {
        reason = open_failure(path);
        return false;
    }
    // Closed however the read ends, running out of memory included.
    struct closing {
        source_file& file;
        ~closing() { close_source(file); }
    } opened{file};
    return read_open_source(file, bytes, stamp, reason);
}

// Whether the file holds `text` still: a write of the same size whose
// times were set back leaves its status as it was read.
bool still_holds(const std::string& path, std::string_view text, std::string& reason) {
    std::string now;
    file_stamp ignored;
    if (!read_whole_file(path, now, ignored, reason)) return false;
    if (now == text) return true;
    reason = "it changed since it was read, so it is left as it is";
    return false;
}

bool read_file_start(const std::string& path, std::size_t size, std::string& bytes) {
    source_file file;
    if (!open_source(path, file)) return false;
    struct closing {
        source_file& file;
        ~closing() { close_source(file); }
    } opened{file};
    if (!file.regular) return false;
    size = std::min(size, file.size + 1);  // no more than the file holds
    bytes.assign(size, '\0');
    bool failed = false;
    bytes.resize(read_into(file, bytes, failed));
    return true;
}

bool is_regular_file(const std::string& path) {
    std::wstring wide;
    if (!system_path(path, wide)) return false;
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

file_lock::~file_lock() {
    if (handle != -1) ::CloseHandle(handle_of(handle));
}

// The lock is on a byte far past any file's end, so that it keeps out our
// other runs that rewrite the file and no reader. A run that waited for it
// may find the path replaced meanwhile: it then locks the file that the
// path names now.
bool read_file_to_rewrite(const std::string& path, std::string& bytes, file_stamp& stamp, file_lock& lock,
                          std::string& reason) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        file_lock held;
        source_file file;
        if (!open_source(path, file)) {
            reason = open_failure(path);
            return false;
        }
        held.handle = file.handle;
        OVERLAPPED far_byte{};
        far_byte.Offset = 0xFFFFFFFE;
        far_byte.OffsetHigh = 0x7FFFFFFF;
        if (file.regular && !::LockFileEx(handle_of(file.handle), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &far_byte)) {
            reason = last_error_text();
            return false;
        }
        file_stamp before;
        if (file.regular && stamp_of(handle_of(file.handle), before)) {
            source_file now;
            file_stamp named;
            bool same =
                open_source(path, now) && stamp_of(handle_of(now.handle), named) && named.identity == before.identity;
            close_source(now);
            if (!same) continue;
        }
        if (!read_open_source(file, bytes, stamp, reason)) return false;
        lock.handle = std::exchange(held.handle, -1);
        return true;
    }
    reason = "it was replaced again and again while being read";
    return false;
}

}  // namespace platform

namespace platform {

std::string current_directory() {
    DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(size, L'\0');
    DWORD got = GetCurrentDirectoryW(size, folder.data());
    if (got == 0 || got >= size) return {};
    folder.resize(got);
    return to_utf8(folder);
}

}  // namespace platform
