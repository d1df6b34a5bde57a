// The Windows side's paths and texts: UTF-8 inside, UTF-16 to the system,
// and long paths written so that the 260-character limit does not apply.
#include "platform/windows.h"

#include <shellapi.h>

#include <algorithm>

namespace platform {

// Asks for the length first, then converts into a string of exactly that size.
// MB_ERR_INVALID_CHARS makes malformed bytes fail the first call, which is what the false return
// reports; `wide` is then left empty.
bool to_wide(std::string_view text, std::wstring& wide) {
    wide.clear();
    // The system call fails on a length of zero, so without this an empty text would be taken for
    // bad UTF-8.
    if (text.empty()) return true;
    int size =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) return false;
    wide.resize(static_cast<std::size_t>(size));
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return true;
}

// Without a strict flag, an unpaired surrogate, which Windows allows in file names, becomes
// U+FFFD, so such a name does not convert back to itself.
std::string to_utf8(std::wstring_view wide) {
    std::string text;
    if (wide.empty()) return text;
    int size =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0) return text;
    text.resize(static_cast<std::size_t>(size));
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
    return text;
}

bool system_path(const std::string& path, std::wstring& wide) {
    std::wstring given;
    if (path.empty() || !to_wide(path, given)) return false;
    // A path already in one of these forms goes through untouched, without resolving "..", "/" or
    // a relative part.
    if (given.starts_with(L"\\\\?\\") || given.starts_with(L"\\\\.\\")) {
        wide = given;
        return true;
    }
    // With no buffer the call returns the size including the final null, on success of the second
    // call the length without it: "C:\a" gives 5, then 4. A second result not below the buffer's
    // size means that the path did not fit, as when the current directory changed in between.
    DWORD size = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (size == 0) return false;
    std::wstring full(size, L'\0');
    size = ::GetFullPathNameW(given.c_str(), size, full.data(), nullptr);
    if (size == 0 || size >= full.size()) return false;
    full.resize(size);
    // Device names ("NUL", "CON") come back as \\.\NUL; a share as \\server\share.
    if (full.starts_with(L"\\\\.\\"))
        wide = full;
    else if (full.starts_with(L"\\\\"))
        wide = L"\\\\?\\UNC\\" + full.substr(2);
    else
        wide = L"\\\\?\\" + full;
    return true;
}

// Takes off the prefixes that system_path puts on: "\\?\UNC\server\share" becomes "\\server\share"
// and "\\?\C:\a" becomes "C:\a".
std::string nameable_path(std::string_view path) {
    if (path.starts_with("\\\\?\\UNC\\")) return "\\\\" + std::string(path.substr(8));
    if (path.starts_with("\\\\?\\")) return std::string(path.substr(4));
    // "C:demo.src" hangs on that drive's current directory and "\demo.src" on the current drive,
    // so both are made absolute. "C:\demo.src", "\\server\share" and plain relative paths come
    // back as they were given.
    bool drive_relative = path.size() >= 2 && path[1] == ':' && (path.size() == 2 || !is_path_separator(path[2]));
    bool rooted = !path.empty() && is_path_separator(path[0]) && !(path.size() >= 2 && is_path_separator(path[1]));
    std::wstring given;
    if ((!drive_relative && !rooted) || !to_wide(path, given)) return std::string(path);
    DWORD size = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    if (size == 0 || (size = ::GetFullPathNameW(given.c_str(), size, full.data(), nullptr)) == 0 || size >= full.size())
        return std::string(path);
    full.resize(size);
    return to_utf8(full);
}

HANDLE handle_of(native_handle handle) { return reinterpret_cast<HANDLE>(handle); }

// The system splits each 64-bit number into two halves: a high half of 1 and a low half of 5 make
// 4294967301. The change time is not in this structure; stamp_of adds it.
file_stamp stamp_from(const BY_HANDLE_FILE_INFORMATION& information) {
    return {{information.dwVolumeSerialNumber,
             (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow},
            static_cast<std::int64_t>((static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) |
                                      information.nFileSizeLow),
            time_of(information.ftLastWriteTime)};
}

file_time time_of(const FILETIME& time) {
    constexpr std::int64_t unix_epoch = 116444736000000000;  // 1970 in 100 ns steps since 1601
    // One second past 1970 is 116444736010000000 steps; less the epoch that leaves 10000000, and
    // times 100 it is 1000000000 ns.
    std::int64_t steps = (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return (steps - unix_epoch) * 100;
}

// Call it straight after the failure, before a cleanup call such as CloseHandle can replace the
// last error. The result is empty when the system has no text for the code.
std::string last_error_text() {
    wchar_t* text = nullptr;
    DWORD size =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, ::GetLastError(), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // System messages end in a full stop and a line break, which are dropped so that the words fit
    // inside a longer message.
    std::wstring_view words(text ? text : L"", size);
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L'.'))
        words.remove_suffix(1);
    std::string result = to_utf8(words);
    if (text) ::LocalFree(text);
    return result;
}

namespace {

// The names in the folder of `pattern` that its last part matches, sorted,
// each with the folder as the pattern wrote it; none when none matches.
std::vector<std::string> matches_of(const std::string& pattern) {
    std::vector<std::string> names;
    std::wstring wide;
    if (!to_wide(pattern, wide)) return names;
    // The colon counts as a separator, so "C:*.src" keeps "C:" before each name found.
    std::size_t last = pattern.find_last_of("\\/:");
    std::string folder = last == std::string::npos ? "" : pattern.substr(0, last + 1);
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileExW(wide.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = to_utf8(found.cFileName);
        if (name != "." && name != "..") names.push_back(folder + name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    // The order in which a search returns names depends on the file system; sorting makes the
    // arguments the same on each.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// The parameters go unused because the narrow argv is in the process's code page, which may not
// hold every character; the wide command line does.
std::vector<std::string> command_line_arguments(int, char**, bool expand_wildcards) {
    std::vector<command_word> words = split_command_line(to_utf8(::GetCommandLineW()));
    std::vector<std::string> arguments;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const command_word& word = words[i];
        std::vector<std::string> matches;
        if (expand_wildcards && word.expands) matches = matches_of(word.text);
        // A pattern without a match stays as it was written, so the program still sees the word.
        if (matches.empty())
            arguments.push_back(word.text);
        else
            arguments.insert(arguments.end(), matches.begin(), matches.end());
    }
    return arguments;
}

}  // namespace platform
