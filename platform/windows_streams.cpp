// The Windows side of the standard streams, as bytes, and of files read or
// replaced whole.
#include "platform/windows.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>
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

bool is_terminal(std::FILE* stream) { return ::_isatty(::_fileno(stream)) != 0; }

bool is_fully_buffered(std::FILE*) { return false; }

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

namespace {

bool stamp_of(HANDLE handle, file_stamp& stamp, DWORD* links = nullptr) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle, &information)) return false;
    stamp = stamp_from(information);
    if (links) *links = information.nNumberOfLinks;
    return true;
}

bool still_as_read(const std::wstring& target, const file_stamp& stamp, DWORD& links, std::string& reason) {
    HANDLE handle =
        ::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    file_stamp now;
    bool seen = handle != INVALID_HANDLE_VALUE && stamp_of(handle, now, &links);
    if (!seen) reason = last_error_text();
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    if (seen && !(now == stamp)) reason = "it changed since it was read, so it is left as it is";
    return seen && now == stamp;
}

bool rewrite_in_place(const std::wstring& target, std::string_view text, std::string& reason) {
    HANDLE handle =
        ::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = handle != INVALID_HANDLE_VALUE &&
              write_output({reinterpret_cast<native_handle>(handle)}, text) == text.size() && ::SetEndOfFile(handle) &&
              ::FlushFileBuffers(handle);
    if (!ok) reason = last_error_text();
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    return ok;
}

}  // namespace

bool read_whole_file(const std::string& path, std::string& bytes, file_stamp& stamp, std::string& reason) {
    source_file file;
    if (!open_source(path, file)) {
        reason = last_error_text();
        return false;
    }
    // Closed however the read ends, running out of memory included.
    struct closing {
        source_file& file;
        ~closing() { close_source(file); }
    } opened{file};
    if (!file.regular || !stamp_of(handle_of(file.handle), stamp)) {
        reason = "not a regular file";
        return false;
    }
    bytes.assign(file.size, '\0');
    std::size_t done = 0;
    std::ptrdiff_t got = 0;
    for (; done < bytes.size(); done += static_cast<std::size_t>(got))
        if ((got = read_source(file, bytes.data() + done, bytes.size() - done)) <= 0) break;
    if (done != bytes.size()) reason = got < 0 ? last_error_text() : "it was cut short while being read";
    return done == bytes.size();
}

namespace {

// The file written beside the target, for the console handler to remove
// when Ctrl-C, Ctrl-Break or closing the console ends the run meanwhile.
wchar_t pending_temporary[32768];
std::atomic<bool> temporary_pending{false};

BOOL WINAPI remove_temporary_and_end(DWORD) {
    if (temporary_pending.load()) ::DeleteFileW(pending_temporary);
    return FALSE;  // the default handler ends the run
}

void remove_temporary_on_console_events() {
    static const bool installed = ::SetConsoleCtrlHandler(remove_temporary_and_end, TRUE) != 0;
    (void)installed;
}

}  // namespace

// ReplaceFileW keeps the old file's attributes and security; a file with
// other names is rewritten in place, so that they all see the new text.
bool replace_file(const std::string& path, std::string_view text, const file_stamp& stamp, std::string& reason) {
    std::wstring target;
    if (!system_path(path, target)) return false;
    DWORD links = 1;
    if (!still_as_read(target, stamp, links, reason)) return false;
    if (links > 1) return rewrite_in_place(target, text, reason);
    std::size_t slash = target.rfind(L'\\');
    std::wstring temporary;
    HANDLE handle = INVALID_HANDLE_VALUE;
    remove_temporary_on_console_events();
    for (unsigned attempt = 0; handle == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
        temporary = target.substr(0, slash + 1) + L".blockcfg-fmt-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                    std::to_wstring(attempt);
        if (temporary.size() >= std::size(pending_temporary)) return rewrite_in_place(target, text, reason);
        std::copy(temporary.begin(), temporary.end(), pending_temporary);
        pending_temporary[temporary.size()] = L'\0';
        temporary_pending = true;
        handle =
            ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) temporary_pending = false;
        if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        reason = last_error_text();
        return false;
    }
    bool ok = write_output({reinterpret_cast<native_handle>(handle)}, text) == text.size();
    ok = ::FlushFileBuffers(handle) && ok;
    ok = ::CloseHandle(handle) && ok;
    if (ok && !still_as_read(target, stamp, links, reason)) {
        ::DeleteFileW(temporary.c_str());
        temporary_pending = false;
        return false;
    }
    ok = ok &&
         ::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    if (!ok) {
        reason = last_error_text();
        ::DeleteFileW(temporary.c_str());
    }
    temporary_pending = false;
    return ok;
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
