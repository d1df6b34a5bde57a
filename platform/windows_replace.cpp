// The Windows side of replacing a file whole: beside it and then over it,
// keeping its attributes, or in place where it has other names.
#include "platform/windows.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace platform {

namespace {

// A file marked read-only is refused, though it could be replaced.
bool still_as_read(const std::wstring& target, const file_stamp& stamp, DWORD& links, std::string& reason) {
    HANDLE handle =
        ::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    file_stamp now;
    DWORD attributes = 0;
    bool seen = handle != INVALID_HANDLE_VALUE && stamp_of(handle, now, &links, &attributes);
    if (!seen) reason = last_error_text();
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    if (seen && !(now == stamp)) reason = "it changed since it was read, so it is left as it is";
    if (seen && now == stamp && (attributes & FILE_ATTRIBUTE_READONLY)) {
        reason = "it is read-only";
        return false;
    }
    return seen && now == stamp;
}

// Writes `text` from the file's first byte on, each piece at its own
// offset; how many bytes reached the file.
std::size_t write_from_start(HANDLE handle, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(done);
        at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(done) >> 32);
        DWORD piece = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 30)), put = 0;
        if (!::WriteFile(handle, text.data() + done, piece, &put, &at) || put == 0) break;
        done += put;
    }
    return done;
}

bool cut_to(HANDLE handle, std::size_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return ::SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end);
}

// Whether the open file holds `text` still.
bool holds(HANDLE handle, std::string_view text, std::string& reason) {
    char buffer[65536];
    std::size_t done = 0;
    for (;;) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(done);
        at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(done) >> 32);
        DWORD got = 0;
        if (!::ReadFile(handle, buffer, sizeof buffer, &got, &at) && ::GetLastError() != ERROR_HANDLE_EOF) {
            reason = last_error_text();
            return false;
        }
        if (got == 0) break;
        if (done + got > text.size() || std::memcmp(buffer, text.data() + done, got) != 0) break;
        done += got;
    }
    if (done == text.size()) {
        LARGE_INTEGER size{};
        if (::GetFileSizeEx(handle, &size) && static_cast<std::uint64_t>(size.QuadPart) == text.size()) return true;
    }
    reason = "it changed since it was read, so it is left as it is";
    return false;
}

// Every name of the file sees the new text. The handle shares reading
// only, so no other program writes the file from the last look to the
// last byte (the run's own lock holds it open for reading, which this
// shares). The space for a longer text is taken first without lengthening
// the file, so that a full disk fails the rewrite while the file is whole
// and no reader sees it end in zeros; a call that fails puts back the
// bytes it changed.
bool rewrite_in_place(const std::wstring& target, std::string_view text, std::string_view old_text,
                      std::string& reason) {
    HANDLE handle = ::CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = last_error_text();
        return false;
    }
    bool ok = holds(handle, old_text, reason);
    if (ok && text.size() > old_text.size()) {
        FILE_ALLOCATION_INFO space{};
        space.AllocationSize.QuadPart = static_cast<LONGLONG>(text.size());
        ok = ::SetFileInformationByHandle(handle, FileAllocationInfo, &space, sizeof space);
        // Where the system cannot take space without lengthening the file
        // (Wine), it is taken by lengthening it, and cut back on a failure.
        if (!ok && ::GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) ok = cut_to(handle, text.size());
        if (!ok) reason = last_error_text();
        if (!ok) cut_to(handle, old_text.size());
    }
    if (ok) {
        std::size_t written = write_from_start(handle, text);
        bool cut = false;
        ok = written == text.size() && (text.size() >= old_text.size() || (cut = cut_to(handle, text.size()))) &&
             ::FlushFileBuffers(handle);
        if (!ok) {
            reason = last_error_text();
            write_from_start(handle, old_text.substr(0, cut ? old_text.size() : std::min(written, old_text.size())));
            cut_to(handle, old_text.size());
            ::FlushFileBuffers(handle);
        }
    }
    ::CloseHandle(handle);
    return ok;
}

}  // namespace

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
bool replace_file(const std::string& path, std::string_view text, std::string_view old_text, const file_stamp& stamp,
                  std::string& reason) {
    std::wstring target;
    if (!system_path(path, target)) return false;
    DWORD links = 1;
    if (!still_as_read(target, stamp, links, reason)) return false;
    if (links > 1) return rewrite_in_place(target, text, old_text, reason);
    std::size_t slash = target.rfind(L'\\');
    std::wstring temporary;
    HANDLE handle = INVALID_HANDLE_VALUE;
    remove_temporary_on_console_events();
    for (unsigned attempt = 0; handle == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
        temporary = target.substr(0, slash + 1) + L".blockcfg-fmt-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                    std::to_wstring(attempt);
        if (temporary.size() >= std::size(pending_temporary)) return rewrite_in_place(target, text, old_text, reason);
        std::copy(temporary.begin(), temporary.end(), pending_temporary);
        pending_temporary[temporary.size()] = L'\0';
        temporary_pending = true;
        // Shared for deletion, so that the console handler can remove it
        // while it is being written.
        handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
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
    if (ok && !(still_as_read(target, stamp, links, reason) && still_holds(path, old_text, reason))) {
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
