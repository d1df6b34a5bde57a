#include "syntax/line_reader.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "syntax/descriptor.h"
#include "syntax/failure.h"

// Filling a buffer of many megabytes costs one page fault every 4 KB, which
// took half the time of checking a large source; where the system grants
// huge pages on request, a large buffer asks for them.
void prefer_huge_pages(std::string& data, std::size_t size) {
    constexpr std::size_t worth_it = std::size_t{4} << 20;
    data.reserve(size);
    if (size < worth_it) return;
    auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto start = reinterpret_cast<std::uintptr_t>(data.data());
    std::uintptr_t first = (start + page - 1) / page * page;
    std::uintptr_t last = (start + data.capacity()) / page * page;
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

namespace {

constexpr char end_of_input = '\x1A';
// Grown by doubling for a source of unknown size (a pipe); a regular file is
// read into a buffer of its own size plus one byte, to see its end.
constexpr std::size_t first_read = std::size_t{64} << 10;

[[noreturn]] void read_error(const std::string& path) {
    fail(1, "File read error: " + path + "\n");
}

// Reads until the end of the file or the first 0x1A, whichever comes first:
// nothing after a 0x1A is part of the input, so it is never read.
void read_all(int fd, const std::string& path, std::size_t expected_size, std::string& data) {
    std::size_t size = 0;
    prefer_huge_pages(data, expected_size + 1);
    data.resize(expected_size + 1);
    for (;;) {
        if (size == data.size()) data.resize(data.size() * 2);
        ssize_t got = ::read(fd, data.data() + size, data.size() - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            read_error(path);
        }
        if (got == 0) break;
        const void* stop = std::memchr(data.data() + size, end_of_input, static_cast<std::size_t>(got));
        if (stop) {
            size = static_cast<std::size_t>(static_cast<const char*>(stop) - data.data());
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    data.resize(size);
}

}  // namespace

source_stream load_source(const std::string& path) {
    int fd = open_descriptor(path.c_str(), O_RDONLY);
    if (fd < 0) read_error(path);
    source_stream source;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        read_error(path);
    }
    source.identity = {status.st_dev, status.st_ino};
    std::size_t expected_size = S_ISREG(status.st_mode) && status.st_size > 0
                                    ? static_cast<std::size_t>(status.st_size)
                                    : first_read;
    read_all(fd, path, expected_size, source.data);
    ::close(fd);
    return source;
}

namespace {

// What a byte means to the escaping: most bytes are copied as they stand.
enum byte_kind : unsigned char { plain, zero, quote, dollar, percent };

constexpr std::array<byte_kind, 256> byte_kinds = [] {
    std::array<byte_kind, 256> kinds{};
    kinds['\0'] = zero;
    kinds['"'] = quote;
    kinds['$'] = dollar;
    kinds['%'] = percent;
    return kinds;
}();


// The first byte at or after `p` that is not plain. Lines are mostly plain,
// so sixteen bytes are tested at a time where the processor allows it.
const char* skip_plain(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i zeros = _mm_setzero_si128();
    const __m128i quotes = _mm_set1_epi8('"');
    const __m128i dollars = _mm_set1_epi8('$');
    const __m128i percents = _mm_set1_epi8('%');
    for (; end - p >= 16; p += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, zeros), _mm_cmpeq_epi8(bytes, quotes)),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, dollars), _mm_cmpeq_epi8(bytes, percents)));
        if (int mask = _mm_movemask_epi8(special)) return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    while (p != end && byte_kinds[static_cast<unsigned char>(*p)] == plain) ++p;
    return p;
}

// What each byte becomes, as four bytes to store and a length to advance by,
// so that escaping a byte takes no branch: a plain byte is itself, a special
// one its escape, a zero byte ends the text.
struct expansion {
    char text[4];
    unsigned char length;
};

constexpr std::array<expansion, 256> expansions = [] {
    std::array<expansion, 256> table{};
    for (int c = 1; c < 256; ++c) table[static_cast<std::size_t>(c)] = {{static_cast<char>(c)}, 1};
    table['"'] = {{'%', '2', '2'}, 3};
    table['$'] = {{'%', '2', '4'}, 3};
    table['%'] = {{'%', '2', '5'}, 3};
    return table;
}();

// Escapes one byte into `o`, which has room for four; false at a zero byte.
inline bool expand(unsigned char c, char*& o) {
    if (c == 0) return false;
    std::memcpy(o, expansions[c].text, 4);
    o += expansions[c].length;
    return true;
}

// Appends [p, end) escaped, up to a zero byte. The plain start is copied at
// once; from the first special byte on, the text is written in place into
// room for the worst case (three bytes each, and one to spare), sixteen
// plain bytes at a time where the processor allows and byte by byte through
// the special ones.
void append_escaped(const char* p, const char* end, std::string& out) {
    const char* special = skip_plain(p, end);
    out.append(p, special);
    if (special == end) return;
    std::size_t size = out.size();
    // The spare byte also lets a statement list that takes the whole buffer
    // over add its separator without growing it.
    out.resize(size + 3 * static_cast<std::size_t>(end - special) + 1);
    char* o = out.data() + size;
    p = special;
#if defined(__SSE2__)
    while (end - p >= 16) {
        const char* next_special = skip_plain(p, p + 16);
        if (next_special != p) {
            std::memcpy(o, p, 16);  // the plain run; what follows it is overwritten
            o += next_special - p;
            p = next_special;
            continue;
        }
        for (const char* block_end = p + 16; p != block_end; ++p)
            if (!expand(static_cast<unsigned char>(*p), o)) goto done;
    }
#endif
    for (; p != end; ++p)
        if (!expand(static_cast<unsigned char>(*p), o)) break;
done:
    out.resize(static_cast<std::size_t>(o - out.data()));
}

// Past the leading spaces, which scripts use for indentation.
const char* skip_spaces(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i spaces = _mm_set1_epi8(' ');
    for (; end - p >= 16; p += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, spaces))) & 0xFFFF;
        if (others) return p + __builtin_ctz(others);
    }
#endif
    while (p != end && *p == ' ') ++p;
    return p;
}

}  // namespace

void escape_text(std::string_view raw, std::string& out) {
    append_escaped(raw.data(), raw.data() + raw.size(), out);
}

bool read_source_line(source_stream& source, bool eof_allowed, std::string& text) {
    const char* p = source.data.data() + source.position;
    const char* end = source.data.data() + source.data.size();
    if (p == end) {
        if (eof_allowed) return false;
        fail(1, "");
    }
    const char* line_feed = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* line_end = line_feed ? line_feed : end;
    source.position = static_cast<std::size_t>(line_feed ? line_feed + 1 - source.data.data()
                                                         : end - source.data.data());
    // CR LF reads as LF; a CR anywhere else is an ordinary character.
    if (line_feed && line_end != p && line_end[-1] == '\r') --line_end;
    p = skip_spaces(p, line_end);
    text.clear();
    // A zero byte ends the line's text; the rest of the line is dropped.
    if (source.escape) {
        append_escaped(p, line_end, text);
    } else {
        const char* data = source.data.data();
        std::size_t from = static_cast<std::size_t>(p - data);
        if (source.zero_from == std::string::npos || source.next_zero < from) {
            const void* zero = std::memchr(p, '\0', source.data.size() - from);
            source.next_zero = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - data)
                                    : std::string::npos;
            source.zero_from = from;
        }
        text.assign(p, std::min(line_end, data + std::min(source.next_zero, source.data.size())));
    }
    return true;
}
