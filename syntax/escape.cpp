// Escaping: '"', '$' and '%' become %22, %24 and %25, the form the host
// decodes again. It runs over every statement byte the translator writes,
// so plain runs are copied sixteen bytes at a time and text dense with
// escapes is expanded by byte shuffles where the processor has them.
#include "syntax/escape.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "syntax/byte_scan.h"

namespace {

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

// Copied as it stands: not special, and not the zero byte.
inline bool is_plain(unsigned char c) { return expansions[c].length == 1; }

// The first byte at or after `p` that is not plain.
const char* skip_plain(const char* p, const char* end) {
#if defined(__SSE2__)
    if (byte_scan::to_first_marked(p, end, byte_scan::special_mask)) return p;
#endif
    while (p != end && is_plain(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// Escapes one byte into `o`, which has room for four; false at a zero byte.
inline bool expand(unsigned char c, char*& o) {
    if (c == 0) return false;
    std::memcpy(o, expansions[c].text, 4);
    o += expansions[c].length;
    return true;
}

// Escapes what is left one byte at a time, up to a zero byte.
inline char* expand_rest(const char*& p, const char* end, char* o) {
    for (; p != end; ++p)
        if (!expand(static_cast<unsigned char>(*p), o)) return o;
    return o;
}

}  // namespace

#if defined(__SSE2__)

namespace {

// Stores the chunk's bytes at `o`; when none of them is special, they are
// all taken and the result is true.
inline bool took_plain_chunk(const char*& p, char*& o, const byte_scan::chunk& next, unsigned special) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), next.bytes);
    if (special) return false;
    p += next.count;
    o += next.count;
    return true;
}

// Escapes the bytes of `next` from its first special byte on: only that
// byte when it is the one, otherwise one by one through the table up to
// the chunk's end; false at a zero byte. The plain run before the special
// byte is already stored.
inline bool expand_chunk(const char*& p, char*& o, const byte_scan::chunk& next, unsigned special) {
    unsigned plain_run = static_cast<unsigned>(__builtin_ctz(special));
    const char* chunk_end = (special >> plain_run) == 1 ? p + plain_run + 1 : p + next.count;
    p += plain_run;
    o += plain_run;
    for (; p != chunk_end; ++p)
        if (!expand(static_cast<unsigned char>(*p), o)) return false;
    return true;
}

}  // namespace

#if defined(__x86_64__) || defined(__i386__)
#define BLOCKCFG_SHUFFLE_ESCAPE 1
#endif

#if BLOCKCFG_SHUFFLE_ESCAPE

// Text dense with special bytes is escaped four bytes at a time by a byte
// shuffle, which needs SSSE3: each quad's special bytes pick a pattern that
// moves every byte to its place and leaves two bytes of room before each
// special one; adding the pattern's bytes writes "%2" into that room and
// turns the special byte into its hex digit ('"', '$', '%' are 0x22, 0x24,
// 0x25, and their digits 0x10 more).
namespace {

struct shuffle_pattern {
    alignas(16) unsigned char shuffle[16];
    alignas(16) unsigned char add[16];
    unsigned char length;  // more than sixteen where the bytes do not fit
};

// The patterns of `bytes` bytes, one for each mask of their special ones.
template <unsigned bytes>
constexpr std::array<shuffle_pattern, 1u << bytes> patterns_of() {
    std::array<shuffle_pattern, 1u << bytes> table{};
    for (unsigned mask = 0; mask < (1u << bytes); ++mask) {
        shuffle_pattern& q = table[mask];
        for (unsigned char& index : q.shuffle) index = 0x80;  // zero
        unsigned at = 0;
        for (unsigned char byte = 0; byte < bytes; ++byte) {
            bool special = mask & (1u << byte);
            if (at + (special ? 3 : 1) > 16) {
                at = 17;
                break;
            }
            if (special) {
                q.add[at++] = '%';
                q.add[at++] = '2';
                q.add[at] = 0x10;
            }
            q.shuffle[at++] = byte;
        }
        q.length = static_cast<unsigned char>(at);
    }
    return table;
}

// Four bytes become at most twelve. Eight become at most sixteen where they
// hold at most four special bytes; an octet with more goes as two quads.
constexpr auto quad_patterns = patterns_of<4>();
constexpr auto octet_patterns = patterns_of<8>();

}  // namespace

#include <tmmintrin.h>

namespace {

[[gnu::target("ssse3")]] inline char* shuffle_by(const shuffle_pattern& q, __m128i bytes, char* o) {
    __m128i moved = _mm_shuffle_epi8(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(q.shuffle)));
    __m128i escaped = _mm_add_epi8(moved, _mm_load_si128(reinterpret_cast<const __m128i*>(q.add)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), escaped);
    return o + q.length;
}

[[gnu::target("ssse3")]] inline char* shuffle_quad(__m128i quad, unsigned mask, char* o) {
    return shuffle_by(quad_patterns[mask & 15], quad, o);
}

[[gnu::target("ssse3")]] inline char* shuffle_octet(__m128i octet, unsigned mask, char* o) {
    const shuffle_pattern& q = octet_patterns[mask & 255];
    if (q.length > 16) return shuffle_quad(_mm_srli_si128(octet, 4), mask >> 4, shuffle_quad(octet, mask, o));
    return shuffle_by(q, octet, o);
}

// Up to sixteen bytes, no zero among them: the octets they fill, each
// advancing by what it became. The bytes of a last octet past the text are
// no special ones, each taken as one byte: they are taken back, and the
// next store overwrites them.
[[gnu::target("ssse3")]] inline char* shuffle_octets(__m128i bytes, unsigned special, unsigned count, char* o) {
    o = shuffle_octet(bytes, special, o);
    if (count > 8) o = shuffle_octet(_mm_srli_si128(bytes, 8), special >> 8, o);
    return o - (8 - count % 8) % 8;
}

[[gnu::target("ssse3")]] char* escape_by_shuffles_from(const char*& p, const char* end, char* o) {
    byte_scan::chunk next;
    while (p < end && byte_scan::load_up_to(p, end, next)) {
        unsigned special = byte_scan::special_mask(next.bytes) & next.valid;
        if (took_plain_chunk(p, o, next, special)) continue;
        unsigned zeros = byte_scan::mask_of(_mm_cmpeq_epi8(next.bytes, _mm_setzero_si128())) & next.valid;
        if (zeros) {
            if (!expand_chunk(p, o, next, special)) return o;
            continue;
        }
        o = shuffle_octets(next.bytes, special, static_cast<unsigned>(next.count), o);
        p += next.count;
    }
    return expand_rest(p, end, o);
}

// The position is a local while the bytes are stored: through the
// caller's reference, every store of a char would make the compiler read it
// again from memory, since a char store may change any object.
[[gnu::target("ssse3")]] char* escape_by_shuffles(const char*& p, const char* end, char* o) {
    const char* at = p;
    o = escape_by_shuffles_from(at, end, o);
    p = at;
    return o;
}

const bool can_shuffle = platform::cpu_can_shuffle();

}  // namespace

#endif
#endif

// Sixteen bytes are stored at a time, up to the next special byte, which
// the table expands; where several special bytes share sixteen, they and
// the plain bytes between them go through the table one by one, or by
// shuffles where the processor has them. The room for the worst case lets
// every store overrun what it keeps.
char* escape_into(const char*& p, const char* end, char* o) {
#if BLOCKCFG_SHUFFLE_ESCAPE
    if (can_shuffle) return escape_by_shuffles(p, end, o);
#endif
#if defined(__SSE2__)
    byte_scan::chunk next;
    while (p < end && byte_scan::load_up_to(p, end, next)) {
        unsigned special = byte_scan::special_mask(next.bytes) & next.valid;
        if (took_plain_chunk(p, o, next, special)) continue;
        if (!expand_chunk(p, o, next, special)) return o;
    }
#endif
    return expand_rest(p, end, o);
}

// The plain start is appended at once; only from a special byte on does
// the text need room for the worst case.
void escape_text(std::string_view raw, std::string& out) {
    const char* p = raw.data();
    const char* end = p + raw.size();
    const char* special = skip_plain(p, end);
    out.append(p, special);
    if (special == end) return;
    std::size_t size = out.size();
    out.resize(size + escaped_room(static_cast<std::size_t>(end - special)));
    out.resize(static_cast<std::size_t>(escape_into(special, end, out.data() + size) - out.data()));
}
