/*
 * Loads a source whole into memory, then gives it out line by line as escaped text. load_source
 * fills the stream's data through read_all; after that each read_source_line call cuts one line at
 * the stream's position, trims it and passes it through escape_text. The position is what carries
 * over from call to call, so lines come in source order.
 */
#include "translate/line_reader.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "translate/failure.h"

namespace {

constexpr char end_of_input = '\x1A';
constexpr std::size_t read_chunk = std::size_t{1} << 20;

[[noreturn]] void read_error(const std::string& path) {
    fail(1, "File read error: " + path + "\n");
}

// Reads until the end of the file or the first 0x1A, whichever comes first:
// nothing after a 0x1A is part of the input, so it is never read.
void read_all(int fd, const std::string& path, std::string& data) {
    for (;;) {
        std::size_t old_size = data.size();
        data.resize(old_size + read_chunk);
        ssize_t got = ::read(fd, data.data() + old_size, read_chunk);
        if (got < 0 && errno == EINTR) {
            // Takes back the chunk just added, or an interrupted read would leave its zero bytes
            // in the data.
            data.resize(old_size);
            continue;
        }
        if (got < 0) {
            ::close(fd);
            read_error(path);
        }
        data.resize(old_size + static_cast<std::size_t>(got));
        if (got == 0) return;
        if (const void* stop = std::memchr(data.data() + old_size, end_of_input,
                                           static_cast<std::size_t>(got))) {
            data.resize(static_cast<std::size_t>(static_cast<const char*>(stop) - data.data()));
            return;
        }
    }
}

}  // namespace

source_stream load_source(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) read_error(path);
    source_stream source;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        read_error(path);
    }
    source.identity = {status.st_dev, status.st_ino};
    // The extra chunk leaves room for read_all's last, empty read: 10 bytes read plus one chunk
    // still fit without a reallocation. The size is just a hint, as reading goes on to the real
    // end.
    if (S_ISREG(status.st_mode) && status.st_size > 0)
        source.data.reserve(static_cast<std::size_t>(status.st_size) + read_chunk);
    read_all(fd, path, source.data);
    ::close(fd);
    return source;
}

// Appends to `out` without clearing it. The percent sign is escaped too, so that one from the
// source can't pass for an escape: a"5% becomes a%225%25.
void escape_text(std::string_view raw, std::string& out) {
    std::size_t start = 0;
    for (;;) {
        std::size_t special = raw.find_first_of("\"$%", start);
        if (special == std::string_view::npos) {
            out.append(raw, start);
            return;
        }
        out.append(raw, start, special - start);
        switch (raw[special]) {
        case '"': out += "%22"; break;
        case '$': out += "%24"; break;
        default: out += "%25"; break;
        }
        start = special + 1;
    }
}

std::optional<std::string> read_source_line(source_stream& source, bool eof_allowed) {
    std::size_t size = source.data.size();
    if (source.position >= size) {
        if (eof_allowed) return std::nullopt;
        fail(1, "");
    }
    std::string_view rest(source.data.data() + source.position, size - source.position);
    std::size_t line_feed = rest.find('\n');
    std::string_view raw = rest.substr(0, line_feed);
    // Moved before the trimming below, so that dropped bytes count as read. For "ab\ncd" it goes
    // from 0 to 3, then to 5, the size, where the next call finds the end.
    source.position += line_feed == std::string_view::npos ? raw.size() : raw.size() + 1;

    // CR LF reads as LF; a CR anywhere else, the end of the input included,
    // is an ordinary character.
    if (line_feed != std::string_view::npos && !raw.empty() && raw.back() == '\r')
        raw.remove_suffix(1);
    // A zero byte ends the line's text; the rest of the line is dropped.
    raw = raw.substr(0, raw.find('\0'));
    // Tabs stay; a line of nothing but spaces gives an empty text, which differs from the nullopt
    // of the end.
    std::size_t first = raw.find_first_not_of(' ');
    raw.remove_prefix(first == std::string_view::npos ? raw.size() : first);

    std::string text;
    text.reserve(raw.size());
    escape_text(raw, text);
    return text;
}
