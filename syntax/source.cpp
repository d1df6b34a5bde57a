// Loading a source whole, before any output exists: mapped where the system
// allows, read otherwise, and cut where the input ends.
#include "syntax/source.h"

#include <cstring>
#include <new>

#include "syntax/failure.h"
#include "syntax/keywords.h"

std::size_t input_end(std::string_view bytes) {
    const void* stop = std::memchr(bytes.data(), end_of_input, bytes.size());
    return stop ? static_cast<std::size_t>(static_cast<const char*>(stop) - bytes.data()) : bytes.size();
}

source_stream source_from_text(std::string_view text) {
    source_stream source;
    source.data.assign(text.substr(0, input_end(text)));
    return source;
}

void prefer_huge_pages(std::string& data, std::size_t size) {
    data.reserve(size);
    platform::advise_huge_pages(data.data(), data.capacity());
}

void source_read_error(const std::string& path) { fail(diag::read_error, translation_failure::nowhere, path); }

bool source_cut_short(const source_stream& source) { return platform::mapping_lost_pages(source.mapping.get()); }

namespace {

// Grown by doubling for a source of unknown size (a pipe); a regular file is
// read into a buffer of its own size plus one byte, to see its end.
constexpr std::size_t first_read = std::size_t{64} << 10;

}  // namespace

void grow_for_more(std::string& data) {
    std::size_t available = platform::memory_available();
    if (available && data.size() > available / 2) throw std::bad_alloc();
    data.resize(data.size() * 2);
}

namespace {

// Reads until the end of the file or the first 0x1A, whichever comes first:
// nothing after a 0x1A is part of the input, so it is never read.
bool read_all(platform::source_file& file, std::size_t expected_size, std::string& data) {
    std::size_t size = 0;
    prefer_huge_pages(data, expected_size + 1);
    data.resize(expected_size + 1);
    for (;;) {
        if (size == data.size()) grow_for_more(data);
        std::ptrdiff_t got = platform::read_source(file, data.data() + size, data.size() - size);
        if (got < 0) return false;
        if (got == 0) break;
        std::string_view piece(data.data() + size, static_cast<std::size_t>(got));
        std::size_t end = input_end(piece);
        size += end;
        if (end != piece.size()) break;
    }
    data.resize(size);
    return true;
}

}  // namespace

source_stream load_source(const std::string& path, bool map) {
    platform::source_file file;
    if (!platform::open_source(path, file)) source_read_error(path);
    source_stream source;
    source.identity = file.identity;
    bool regular = file.regular && file.size > 0;
    if (map && regular) source.mapping = platform::map_source(file, file.size);
    if (source.mapping) {
        platform::close_source(file);
        // Looking for the end of the input reads every page: a page that
        // cannot be read fails here, before any output.
        std::string_view whole(source.mapping.get(), file.size);
        source.mapped = whole.substr(0, input_end(whole));
        if (source_cut_short(source)) source_read_error(path);
        return source;
    }
    bool read = read_all(file, regular ? file.size : first_read, source.data);
    platform::close_source(file);
    if (!read) source_read_error(path);
    return source;
}

bool read_whole_stream(std::FILE* in, std::string& bytes) {
    bytes.assign(std::size_t{1} << 16, '\0');
    std::size_t size = 0;
    for (std::size_t got; (got = std::fread(bytes.data() + size, 1, bytes.size() - size, in)) > 0;)
        if ((size += got) == bytes.size()) grow_for_more(bytes);
    bytes.resize(size);
    return !std::ferror(in);
}
