#include "translate/output_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "syntax/descriptor.h"
#include "syntax/failure.h"

namespace {

[[noreturn]] void write_error(const std::string& path) {
    fail(1, "File write error: " + path + "\n");
}

std::string cleanup_failures;

// The buffer of the last file closed, for the next one: a run writes many
// small files one after another.
thread_local std::unique_ptr<char[]> spare_buffer;

// The open output files, for a signal handler: it may read only lock-free
// atomics. A run holds at most two outputs open at once.
struct open_slot {
    std::atomic<int> fd{-1};
    std::atomic<off_t> old_size{-1};
};
open_slot open_slots[8];

// Only the one thread of a run registers; a handler only reads.
void register_open(int fd, off_t old_size) {
    for (open_slot& slot : open_slots) {
        if (slot.fd.load() >= 0) continue;
        slot.old_size.store(old_size);
        slot.fd.store(fd);
        return;
    }
}

// Before the descriptor is closed, so that a handler never cuts a file that
// a later open was given the same number for.
void register_closed(int fd) {
    for (open_slot& slot : open_slots) {
        if (slot.fd.load() != fd) continue;
        slot.fd.store(-1);
        return;
    }
}

// Closing any descriptor of a file drops every lock this process holds on
// it. A refused file may be the index under another name, whose lock must
// hold while the index is written, so its descriptor is closed only once no
// output is open any more.
int deferred_fds[4] = {-1, -1, -1, -1};

void close_deferred_when_idle() {
    for (const open_slot& slot : open_slots)
        if (slot.fd.load() >= 0) return;
    for (int& fd : deferred_fds)
        if (fd >= 0) ::close(std::exchange(fd, -1));
}

void close_refused(int fd) {
    for (int& slot : deferred_fds) {
        if (slot >= 0) continue;
        slot = fd;
        close_deferred_when_idle();
        return;
    }
    ::close(fd);
}

bool close_descriptor(int fd) {
    register_closed(fd);
    // On Linux the descriptor is gone even when close reports EINTR.
    bool closed = ::close(fd) == 0 || errno == EINTR;
    close_deferred_when_idle();
    return closed;
}

bool write_fully(output_file& file, std::string_view text) {
    while (!text.empty()) {
        ssize_t put = ::write(file.fd, text.data(), text.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(put));
        file.written += put;
    }
    return true;
}

bool not_before(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec >= b.tv_nsec;
}

// Cuts what is left of an earlier, longer file beyond the new output. A file
// that was empty and stays empty gets no write, so it is marked as modified
// now, as emptying it would have done: builds compare these times. A file
// this run created, or one changed since the run began, already carries a
// current time.
bool cut_old_tail(const output_file& file) {
    if (file.old_size < 0) return true;  // not a regular file: nothing to cut
    if (file.written == 0 && file.old_size == 0)
        return not_before(file.old_time, file.opened_at) || ::futimens(file.fd, nullptr) == 0;
    if (file.old_size <= file.written) return true;
    int result;
    do result = ::ftruncate(file.fd, file.written);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// Once a write has failed the file takes no more output, so that the quiet
// close of an unwinding failure does not retry it.
void write_or_fail(output_file& file, std::string_view text) {
    if (write_fully(file, text)) return;
    file.used = 0;
    cut_old_tail(file);
    close_descriptor(file.fd);
    file.fd = -1;
    write_error(file.path);
}

void flush_buffer(output_file& file) {
    write_or_fail(file, {file.buffer.get(), file.used});
    file.used = 0;
}

// Waits while another run writes the same file.
bool lock_whole_file(int fd) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int result;
    do result = ::fcntl(fd, F_SETLKW, &whole);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

}  // namespace

output_file::output_file(output_file&& other) noexcept
    : fd(other.fd),
      path(std::move(other.path)),
      buffer(std::move(other.buffer)),
      used(other.used),
      written(other.written),
      old_size(other.old_size),
      identity(other.identity),
      old_time(other.old_time),
      opened_at(other.opened_at) {
    other.fd = -1;
}

output_file::~output_file() {
    struct keep_buffer {
        std::unique_ptr<char[]>& buffer;
        ~keep_buffer() {
            if (!spare_buffer) spare_buffer = std::move(buffer);
        }
    } keep{buffer};
    if (fd < 0) return;
    bool complete = write_fully(*this, {buffer.get(), used});
    complete = cut_old_tail(*this) && complete;
    complete = close_descriptor(fd) && complete;
    if (complete) return;
    try {
        cleanup_failures += "File write error: " + path + "\n";
    } catch (const std::bad_alloc&) {
        // Nothing is left to report it with.
    }
}

output_file create_output_file(std::string path, std::span<const file_identity> refused) {
    output_file file;
    file.buffer = spare_buffer ? std::move(spare_buffer) : std::make_unique_for_overwrite<char[]>(output_buffer_size);
    ::clock_gettime(CLOCK_REALTIME_COARSE, &file.opened_at);
    // Opened without truncation: the checks come before a single byte of an
    // existing file is lost.
    int fd = open_descriptor(path.c_str(), O_WRONLY | O_CREAT, 0666);
    if (fd < 0) write_error(path);
    // Locked before it is looked at, so that the size seen is the one the
    // lock keeps.
    struct stat status {};
    bool usable = lock_whole_file(fd) && ::fstat(fd, &status) == 0;
    for (const file_identity& other : refused)
        usable = usable && !(status.st_dev == other.device && status.st_ino == other.inode);
    if (!usable) {
        close_refused(fd);
        write_error(path);
    }
    file.fd = fd;
    file.old_size = S_ISREG(status.st_mode) ? status.st_size : -1;
    file.identity = {status.st_dev, status.st_ino};
    file.old_time = status.st_mtim;
    file.path = std::move(path);
    register_open(fd, file.old_size);
    return file;
}

// The buffer is full: it is written, and so is a text too large to buffer.
void write_output_through(output_file& file, std::string_view text) {
    if (file.fd < 0) write_error(file.path);
    flush_buffer(file);
    if (text.size() >= output_buffer_size) {
        write_or_fail(file, text);
    } else {
        std::memcpy(file.buffer.get(), text.data(), text.size());
        file.used = text.size();
    }
}

// A long text is escaped piece by piece, each piece as long as the buffer's
// room holds at worst.
void write_output_escaped_through(output_file& file, std::string_view raw) {
    constexpr std::size_t least_piece = 4096;
    if (file.fd < 0) write_error(file.path);
    const char* p = raw.data();
    const char* end = p + raw.size();
    while (p != end) {
        if (output_buffer_size - file.used < escaped_room(least_piece)) flush_buffer(file);
        std::size_t fits = (output_buffer_size - file.used - escaped_room(0)) / 3;
        const char* piece_end = p + std::min(fits, static_cast<std::size_t>(end - p));
        char* start = file.buffer.get() + file.used;
        file.used += static_cast<std::size_t>(escape_into(p, piece_end, start) - start);
        if (p != piece_end) return;  // a zero byte ends the text
    }
}

void close_output(output_file& file) {
    if (file.fd < 0) return;
    flush_buffer(file);
    bool cut = cut_old_tail(file);
    int fd = file.fd;
    file.fd = -1;
    if (!close_descriptor(fd) || !cut) write_error(file.path);
}

std::string take_cleanup_failures() {
    return std::exchange(cleanup_failures, std::string());
}

void cut_open_outputs() noexcept {
    for (open_slot& slot : open_slots) {
        int fd = slot.fd.load();
        off_t old_size = slot.old_size.load();
        if (fd < 0 || old_size <= 0) continue;
        // Every byte written so far stands before the file offset.
        off_t reached = ::lseek(fd, 0, SEEK_CUR);
        if (reached >= 0 && reached < old_size) ::ftruncate(fd, reached);
    }
}
