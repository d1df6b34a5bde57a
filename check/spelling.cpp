/*
 * Compares words for spelling suggestions and folds names to lower case. edit_distance fills a
 * table row by row and gives up once the limit is out of reach. folded_case decodes two-byte UTF-8
 * characters, sends them through lower_of and writes them back in two bytes, so a name keeps its
 * length.
 */
#include "check/spelling.h"

#include <algorithm>
#include <vector>

std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t limit) {
    // The difference in length is the least number of edits, so such words need no table.
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) return limit + 1;
    // Three rows of the table: two back for a swap, one back, this one.
    std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        std::size_t smallest = row[0];
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + cost});
            // For "whlie" and "while" at i = 4, j = 4 this takes before[2] + 1 = 1, where two
            // replacements would cost 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
            smallest = std::min(smallest, row[j]);
        }
        // Later rows cannot fall below this minimum, not even by a swap: the cell it starts from
        // reaches this row for at most one edit.
        if (smallest > limit) return limit + 1;
        // The order matters: `last` becomes `before`, then `row` becomes `last`, and the oldest
        // row is left to be overwritten.
        std::swap(before, last);
        std::swap(last, row);
    }
    return std::min(last[b.size()], limit + 1);
}

std::string_view first_word(std::string_view line) {
    std::size_t end = 0;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '(' && line[end] != '\r') ++end;
    return line.substr(0, end);
}

namespace {

// The lower case of a code point of U+0080 to U+07FF, where it has one.
unsigned lower_of(unsigned c) {
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    bool paired = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x460 && c <= 0x481) ||
                  (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F);
    // Here capitals are even and the small letter follows; in the ranges below they are odd.
    if (paired && c % 2 == 0) return c + 1;
    bool odd_paired = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E) || (c >= 0x4C1 && c <= 0x4CE);
    if (odd_paired && c % 2 == 1) return c + 1;
    if (c == 0x178) return 0xFF;
    return c;
}

}  // namespace

std::string folded_case(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto lead = static_cast<unsigned char>(name[i]);
        if (lead >= 'A' && lead <= 'Z') {
            out += static_cast<char>(lead - 'A' + 'a');
        } else if ((lead >> 5) == 0x6 && i + 1 < name.size() &&
                   (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) {
            // "Ü" is C3 9C, which decodes to DC, becomes FC and is written as C3 BC.
            unsigned c = lower_of(((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(name[i + 1]) & 0x3Fu));
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
            ++i;
        } else {
            out += static_cast<char>(lead);
        }
    }
    return out;
}
