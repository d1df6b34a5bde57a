#pragma once

// Finding bytes sixteen at a time. Lines are short, so most of a line is its
// last sixteen bytes or fewer: those are tested with one load of sixteen
// that may reach past the line's end, but never into the next page, so it
// cannot fault; the bits of bytes past the end are dropped. Under
// AddressSanitizer such a load would be reported, so there a short tail is
// read byte by byte.

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace byte_scan {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool loads_may_overreach = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool loads_may_overreach = false;
#else
constexpr bool loads_may_overreach = true;
#endif
#else
constexpr bool loads_may_overreach = true;
#endif

#if defined(__SSE2__)

// Whether sixteen bytes from `p` lie in the page that holds `p`: pages are at
// least 4 KB and aligned to their size.
inline bool stays_in_page(const char* p) { return (reinterpret_cast<std::uintptr_t>(p) & 4095) <= 4096 - 16; }

inline __m128i load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

inline unsigned mask_of(__m128i matches) { return static_cast<unsigned>(_mm_movemask_epi8(matches)); }

// The sixteen bytes from `p` before `end`, as loaded bytes, their count and
// the mask of their bits.
struct chunk {
    __m128i bytes;
    std::size_t count;
    unsigned valid;
};

// False when fewer than sixteen bytes remain and they cannot be loaded
// whole without risk.
inline bool load_up_to(const char* p, const char* end, chunk& c) {
    std::size_t left = static_cast<std::size_t>(end - p);
    if (left >= 16) {
        c.count = 16;
        c.valid = 0xFFFF;
    } else if (loads_may_overreach && stays_in_page(p)) {
        c.count = left;
        c.valid = (1u << left) - 1;
    } else {
        return false;
    }
    c.bytes = load(p);
    return true;
}

// The bytes that escaping replaces, and the zero byte that ends a text.
inline unsigned special_mask(__m128i bytes) {
    __m128i special = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('$')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('%'))));
    return mask_of(special);
}

#endif

#if defined(__SSE2__)

// Moves `p` to the first byte that `matches` marks in its mask of sixteen
// loaded bytes, or to `end`: whole chunks while sixteen remain, then the
// last bytes in one masked load. False when those last bytes could not be
// loaded safely: `p` is left at them, for the caller to read byte by byte.
template <class Matches>
inline bool to_first_marked(const char*& p, const char* end, Matches matches) {
    for (; end - p >= 16; p += 16) {
        if (unsigned marked = matches(load(p))) {
            p += __builtin_ctz(marked);
            return true;
        }
    }
    chunk last;
    if (p < end && load_up_to(p, end, last)) {
        unsigned marked = matches(last.bytes) & last.valid;
        p = marked ? p + __builtin_ctz(marked) : end;
        return true;
    }
    return p == end;
}

#endif

// The first byte at or after `p` that is not `c`, or `end`.
inline const char* skip_byte(const char* p, const char* end, char c) {
#if defined(__SSE2__)
    auto others = [c](__m128i bytes) { return ~mask_of(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))) & 0xFFFF; };
    if (to_first_marked(p, end, others)) return p;
#endif
    while (p != end && *p == c) ++p;
    return p;
}

// The first `c` at or after `p`, or null. A line is searched here for its
// first bytes; past them it is a long line, left to memchr.
inline const char* find_byte(const char* p, const char* end, char c) {
#if defined(__SSE2__)
    const char* searched = p + 64;
    for (; end - p >= 16; p += 16) {
        if (p == searched) return static_cast<const char*>(std::memchr(p, c, static_cast<std::size_t>(end - p)));
        unsigned found = mask_of(_mm_cmpeq_epi8(load(p), _mm_set1_epi8(c)));
        if (found) return p + __builtin_ctz(found);
    }
    chunk last;
    if (p < end && load_up_to(p, end, last)) {
        unsigned found = mask_of(_mm_cmpeq_epi8(last.bytes, _mm_set1_epi8(c))) & last.valid;
        return found ? p + __builtin_ctz(found) : nullptr;
    }
#endif
    return p < end ? static_cast<const char*>(std::memchr(p, c, static_cast<std::size_t>(end - p))) : nullptr;
}

// The last `c` before `end` and at or after `begin`, or null: the start of
// a line is found from its end, and a line may be megabytes long.
inline const char* find_last_byte(const char* begin, const char* end, char c) {
#if defined(__SSE2__)
    for (; end - begin >= 16; end -= 16) {
        unsigned found = mask_of(_mm_cmpeq_epi8(load(end - 16), _mm_set1_epi8(c)));
        if (found) return end - 16 + (31 - __builtin_clz(found));
    }
#endif
    while (end != begin)
        if (*--end == c) return end;
    return nullptr;
}

}  // namespace byte_scan
