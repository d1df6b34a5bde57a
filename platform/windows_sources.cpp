// The Windows side of reading sources: opening through the wide API,
// reading and mapping.
#include "platform/windows.h"
#include "platform/faults.h"

namespace platform {

file_time coarse_now() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return time_of(now);
}

namespace {

bool describe(HANDLE handle, source_file& file) {
    file.handle = reinterpret_cast<native_handle>(handle);
    file.regular = false;
    file.size = 0;
    if (::GetFileType(handle) != FILE_TYPE_DISK) return true;  // a pipe or the console
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle, &information)) return false;
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    file_stamp stamp = stamp_from(information);
    file.regular = true;
    file.size = static_cast<std::size_t>(stamp.size);
    file.identity = stamp.identity;
    return true;
}

}  // namespace

bool open_source(const std::string& path, source_file& file) {
    if (faults::trip(faults::seam_call::open_source)) return false;
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (path == "/dev/stdin") {
        HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
        if (in == nullptr || in == INVALID_HANDLE_VALUE ||
            !::DuplicateHandle(::GetCurrentProcess(), in, ::GetCurrentProcess(), &handle, 0, FALSE,
                               DUPLICATE_SAME_ACCESS))
            return false;
    } else {
        std::wstring wide;
        if (!system_path(path, wide)) return false;
        handle = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return false;
    }
    if (describe(handle, file)) return true;
    ::CloseHandle(handle);
    file.handle = -1;
    return false;
}

std::ptrdiff_t read_source(source_file& file, char* into, std::size_t size) {
    if (faults::trip(faults::seam_call::read_source)) return -1;
    DWORD got = 0;
    DWORD asked = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (::ReadFile(handle_of(file.handle), into, asked, &got, nullptr)) return got;
    // The writer of a pipe closing it ends the input.
    return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

void close_source(source_file& file) {
    if (file.handle != -1) ::CloseHandle(handle_of(file.handle));
    file.handle = -1;
}

// Windows refuses to cut a file short while a view of it is mapped, so a
// mapped source never loses pages under the walk.
std::shared_ptr<const char> map_source(const source_file& file, std::size_t size) {
    if (faults::trip(faults::seam_call::map_source)) return nullptr;
    if (size == 0) return nullptr;
    HANDLE mapping = ::CreateFileMappingW(handle_of(file.handle), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping) return nullptr;
    void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size);
    ::CloseHandle(mapping);  // the view keeps the mapping
    if (!view) return nullptr;
    return std::shared_ptr<const char>(static_cast<const char*>(view), [](const char* at) { ::UnmapViewOfFile(at); });
}

bool mapping_lost_pages(const char*) { return false; }

}  // namespace platform
