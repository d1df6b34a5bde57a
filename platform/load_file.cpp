// Loading a file whole, before any output exists: mapped where the system
// allows, read otherwise, and cut at a stop byte. The same on every system,
// on the calls of each side.
#include "platform/platform.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace platform {

namespace {

std::size_t stop_at(std::string_view bytes, char stop) {
    const void* found = std::memchr(bytes.data(), static_cast<unsigned char>(stop), bytes.size());
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) : bytes.size();
}

// Grown by doubling for a file of unknown size (a pipe); a regular file is
// read into a buffer of its own size plus one byte, to see its end.
constexpr std::size_t first_read = std::size_t{64} << 10;

// Reads until the end of the file or the first stop byte.
bool read_all(source_file& file, std::size_t expected_size, char stop, std::string& data) {
    std::size_t size = 0;
    prefer_huge_pages(data, expected_size + 1);
    data.resize(expected_size + 1);
    for (;;) {
        if (size == data.size()) grow_for_more(data);
        std::ptrdiff_t got = read_source(file, data.data() + size, data.size() - size);
        if (got < 0) return false;
        if (got == 0) break;
        std::string_view piece(data.data() + size, static_cast<std::size_t>(got));
        std::size_t end = stop_at(piece, stop);
        size += end;
        if (end != piece.size()) break;
    }
    data.resize(size);
    return true;
}

}  // namespace

void prefer_huge_pages(std::string& data, std::size_t size) {
    data.reserve(size);
    advise_huge_pages(data.data(), data.capacity());
}

void grow_for_more(std::string& data) {
    std::size_t available = memory_available();
    if (available && data.size() > available / 2) throw std::bad_alloc();
    data.resize(data.size() * 2);
}

bool lost_pages(const loaded_file& file) { return mapping_lost_pages(file.mapping.get()); }

namespace {

// Closes the file however the load ends: running out of memory while it is
// mapped or read must not leave its handle open (the playground and the
// tests load file after file in one process).
struct closing_source {
    source_file& file;
    explicit closing_source(source_file& opened) : file(opened) {}
    closing_source(const closing_source&) = delete;
    ~closing_source() { close_source(file); }
};

}  // namespace

namespace {

// Why the last call failed, as the system says it; a folder, which opens
// but cannot be read, as the other programs name it.
std::string reason_of(int error) {
    if (error == EISDIR) return "it is a folder";
    return error ? std::strerror(error) : std::string();
}

std::string open_failure_reason(const std::string& path, int error) {
    return is_unmatched_pattern(path) ? unmatched_pattern_reason : reason_of(error);
}

}  // namespace

bool load_file(const std::string& path, bool map, char stop, loaded_file& loaded) {
    source_file file;
    errno = 0;
    if (!open_source(path, file)) {
        loaded.reason = open_failure_reason(path, errno);
        return false;
    }
    closing_source closing{file};
    loaded.identity = file.identity;
    bool regular = file.regular && file.size > 0;
    if (map && regular) loaded.mapping = map_source(file, file.size);
    if (loaded.mapping) {
        // Looking for the stop byte reads every page: a page that cannot be
        // read fails here, before any output.
        std::string_view whole(loaded.mapping.get(), file.size);
        loaded.mapped = whole.substr(0, stop_at(whole, stop));
        return !lost_pages(loaded);
    }
    errno = 0;
    if (read_all(file, regular ? file.size : first_read, stop, loaded.data)) return true;
    loaded.reason = reason_of(errno);
    return false;
}

bool read_whole_stream(std::FILE* in, std::string& bytes) {
    bytes.assign(std::size_t{1} << 16, '\0');
    std::size_t size = 0;
    for (std::size_t got; (got = std::fread(bytes.data() + size, 1, bytes.size() - size, in)) > 0;)
        if ((size += got) == bytes.size()) grow_for_more(bytes);
    bytes.resize(size);
    return !std::ferror(in);
}

}  // namespace platform
