// The Windows side of writing outputs in place: open without truncation, a
// whole-file lock against a second writer, writes, the cut at close, and
// the registry of open outputs that a console event cuts.
#include "platform/windows.h"
#include "platform/faults.h"

#include "platform/open_outputs.h"

#include <utility>

namespace platform {

namespace {

// Waits while another run writes the same file. Windows locks belong to
// the handle, so closing another handle of the file keeps this one's.
bool lock_whole_file(HANDLE handle) {
    OVERLAPPED from_start{};
    return ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &from_start) != 0;
}

bool status_of(HANDLE handle, output_status& status) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle, &information)) return false;
    // Windows refuses to open a read-only file for writing; Wine lets its
    // root user, so it is refused here as Windows would.
    if (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return false;
    file_stamp stamp = stamp_from(information);
    status.regular =
        ::GetFileType(handle) == FILE_TYPE_DISK && !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    status.size = status.regular ? stamp.size : -1;
    status.identity = stamp.identity;
    status.modified = stamp.modified;
    return true;
}

// Cuts at `size` without moving the file's position, which the run's own
// thread may be using.
bool end_file_at(HANDLE handle, std::int64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    return ::SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end) != 0;
}

}  // namespace

bool open_output(const std::string& path, std::span<const file_identity> refused, bool locked, output_handle& file,
                 output_status& status) {
    if (faults::trip(faults::seam_call::open_output)) return false;
    std::wstring wide;
    if (!system_path(path, wide)) return false;
    // Shared for reading and writing, so that a second run opens it too and
    // waits for the lock; a program that holds it without sharing makes the
    // open fail.
    HANDLE handle =
        ::CreateFileW(wide.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    bool usable = (!locked || lock_whole_file(handle)) && status_of(handle, status);
    for (const file_identity& other : refused) usable = usable && status.identity != other;
    if (!usable) {
        ::CloseHandle(handle);
        return false;
    }
    file.handle = reinterpret_cast<native_handle>(handle);
    register_open(file.handle, status.size);
    return true;
}

std::size_t write_output(output_handle file, std::string_view bytes) {
    if (faults::trip(faults::seam_call::write_output)) bytes = bytes.substr(0, bytes.size() / 2);
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD put = 0;
        std::size_t left = bytes.size() - done;
        DWORD asked = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        if (!::WriteFile(handle_of(file.handle), bytes.data() + done, asked, &put, nullptr) || put == 0) break;
        done += put;
    }
    return done;
}

bool truncate_output(output_handle file, std::int64_t size) {
    if (faults::trip(faults::seam_call::truncate_output)) return false;
    return end_file_at(handle_of(file.handle), size);
}

bool touch_output(output_handle file) {
    if (faults::trip(faults::seam_call::touch_output)) return false;
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return ::SetFileTime(handle_of(file.handle), nullptr, nullptr, &now) != 0;
}

bool close_output(output_handle& file) {
    native_handle handle = std::exchange(file.handle, -1);
    register_closed(handle);
    bool closed = ::CloseHandle(handle_of(handle)) != 0;
    return closed && !faults::trip(faults::seam_call::close_output);
}

void cut_open_outputs() noexcept {
    for_each_open([](native_handle handle, std::int64_t old_size) {
        if (old_size <= 0) return;
        // Every byte written so far stands before the file's position.
        LARGE_INTEGER reached{}, none{};
        if (!::SetFilePointerEx(handle_of(handle), none, &reached, FILE_CURRENT)) return;
        if (reached.QuadPart < old_size) end_file_at(handle_of(handle), reached.QuadPart);
    });
}

namespace {

// Ctrl-C, Ctrl-Break and closing the console come on a thread of their
// own. The outputs are cut there, and the run ends with the status Windows
// gives an interrupted program. It ends at once: the default handler's
// orderly exit stops the other threads and then flushes the C library's
// streams, whose lock the main thread may hold in a write to the console,
// and would wait for it for ever.
BOOL WINAPI end_on_console_event(DWORD) {
    cut_open_outputs();
    ::TerminateProcess(::GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return FALSE;
}

}  // namespace

void cut_outputs_when_interrupted() { ::SetConsoleCtrlHandler(end_on_console_event, TRUE); }

}  // namespace platform
