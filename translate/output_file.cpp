#include "translate/output_file.h"

#include <algorithm>
#include <new>
#include <utility>

#include "syntax/escape.h"
#include "syntax/failure.h"

namespace {

[[noreturn]] void write_error(const std::string& path) { fail(diag::write_error, translation_failure::nowhere, path); }

std::string cleanup_failures;

// The buffer of the last file closed, for the next one: a run writes many
// small files one after another.
thread_local std::unique_ptr<char[]> spare_buffer;

bool write_fully(output_file& file, std::string_view text) {
    std::size_t put = platform::write_output(file.handle, text);
    file.written += static_cast<std::int64_t>(put);
    return put == text.size();
}

// Cuts what is left of an earlier, longer file beyond the new output. A file
// that was empty and stays empty gets no write, so it is marked as modified
// now, as emptying it would have done: builds compare these times. A file
// this run created, or one changed since the run began, already carries a
// current time.
bool cut_old_tail(const output_file& file) {
    if (file.old_size < 0) return true;  // not a regular file: nothing to cut
    if (file.written == 0 && file.old_size == 0)
        return file.old_time >= file.opened_at || platform::touch_output(file.handle);
    if (file.old_size <= file.written) return true;
    return platform::truncate_output(file.handle, file.written);
}

// Once a write has failed the file takes no more output, so that the quiet
// close of an unwinding failure does not retry it.
void write_or_fail(output_file& file, std::string_view text) {
    if (write_fully(file, text)) return;
    file.used = 0;
    cut_old_tail(file);
    platform::close_output(file.handle);
    write_error(file.path);
}

void flush_buffer(output_file& file) {
    write_or_fail(file, {file.buffer.get(), file.used});
    file.used = 0;
}

}  // namespace

output_file::output_file(output_file&& other) noexcept
    : handle(other.handle),
      path(std::move(other.path)),
      buffer(std::move(other.buffer)),
      used(other.used),
      written(other.written),
      old_size(other.old_size),
      identity(other.identity),
      old_time(other.old_time),
      opened_at(other.opened_at) {
    other.handle = {};
}

output_file::~output_file() {
    struct keep_buffer {
        std::unique_ptr<char[]>& buffer;
        ~keep_buffer() {
            if (!spare_buffer) spare_buffer = std::move(buffer);
        }
    } keep{buffer};
    if (!handle.is_open()) return;
    bool complete = write_fully(*this, {buffer.get(), used});
    complete = cut_old_tail(*this) && complete;
    complete = platform::close_output(handle) && complete;
    if (complete) return;
    try {
        cleanup_failures += message_of({diag::write_error, translation_failure::nowhere, path});
    } catch (const std::bad_alloc&) {
        // Nothing is left to report it with.
    }
}

output_file create_output_file(std::string path, std::span<const platform::file_identity> refused, bool locked) {
    output_file file;
    file.buffer = spare_buffer ? std::move(spare_buffer) : std::unique_ptr<char[]>(new char[output_buffer_size]);
    file.opened_at = platform::coarse_now();
    // Opened without truncation: the checks come before a single byte of an
    // existing file is lost.
    platform::output_status status;
    if (!platform::open_output(path, refused, locked, file.handle, status)) write_error(path);
    file.old_size = status.size;
    file.identity = status.identity;
    file.old_time = status.modified;
    file.path = std::move(path);
    return file;
}

// The buffer's first piece is written, and what crossed into the next one
// moves to the start.
void write_output_piece(output_file& file) {
    if (!file.handle.is_open()) write_error(file.path);
    write_or_fail(file, {file.buffer.get(), output_piece_size});
    file.used -= output_piece_size;
    std::memmove(file.buffer.get(), file.buffer.get() + output_piece_size, file.used);
}

// A text too large for the buffer's room completes its piece, whole pieces
// of it are written straight from it, and the rest is buffered.
void write_output_through(output_file& file, std::string_view text) {
    if (!file.handle.is_open()) write_error(file.path);
    std::size_t fill = output_piece_size - file.used;
    std::memcpy(file.buffer.get() + file.used, text.data(), fill);
    file.used = output_piece_size;
    flush_buffer(file);
    text.remove_prefix(fill);
    std::size_t whole = text.size() - text.size() % output_piece_size;
    if (whole > 0) write_or_fail(file, text.substr(0, whole));
    text.remove_prefix(whole);
    std::memcpy(file.buffer.get(), text.data(), text.size());
    file.used = text.size();
}

// A long text is escaped piece by piece, each piece as long as the buffer's
// room holds at worst; the buffer always has room for more than one byte.
void write_output_escaped_through(output_file& file, std::string_view raw) {
    if (!file.handle.is_open()) write_error(file.path);
    const char* p = raw.data();
    const char* end = p + raw.size();
    while (p != end) {
        std::size_t fits = (output_buffer_size - file.used - escaped_room(0)) / 3;
        const char* piece_end = p + std::min(fits, static_cast<std::size_t>(end - p));
        char* start = file.buffer.get() + file.used;
        file.used += static_cast<std::size_t>(escape_into(p, piece_end, start) - start);
        write_full_piece(file);
        if (p != piece_end) return;  // a zero byte ends the text
    }
}

void close_output(output_file& file) {
    if (!file.handle.is_open()) return;
    flush_buffer(file);
    bool cut = cut_old_tail(file);
    if (!platform::close_output(file.handle) || !cut) write_error(file.path);
}

std::string take_cleanup_failures() { return std::exchange(cleanup_failures, std::string()); }
