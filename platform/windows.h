#pragma once

// What the Windows side's files share among themselves: paths and texts
// between UTF-8, in which the programs hold them, and UTF-16, in which the
// system takes them.

#include <string>
#include <string_view>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/platform.h"

namespace platform {

// UTF-16 of UTF-8 text; false for bytes that are not UTF-8.
bool to_wide(std::string_view text, std::wstring& wide);

std::string to_utf8(std::wstring_view wide);

// The path as the wide API takes it whatever its length: made absolute
// (a drive-relative "C:demo.src" included) and written in the form that
// lifts the 260-character limit. False for a path that is not UTF-8.
bool system_path(const std::string& path, std::wstring& wide);

HANDLE handle_of(native_handle handle);

// What the system says of an open file: which file it is, its size and
// when it was last written.
file_stamp stamp_from(const BY_HANDLE_FILE_INFORMATION& information);

// The stamp of an open file, with the change time, which a program cannot
// set back as it can the time of the last write; its number of names and
// its attributes where asked for.
bool stamp_of(HANDLE handle, file_stamp& stamp, DWORD* links = nullptr, DWORD* attributes = nullptr);

// Whether the file at `path` holds `text` still: a write of the same size
// whose times were set back leaves its status as it was read.
bool still_holds(const std::string& path, std::string_view text, std::string& reason);

// A FILETIME in nanoseconds since 1970, as file_time counts.
file_time time_of(const FILETIME& time);

// The system's words for the last error, in UTF-8.
std::string last_error_text();

// The console that standard output (1) or error (2) was before its bytes
// were routed to it as UTF-16; null where it was none.
HANDLE console_of(int fd);

}  // namespace platform
