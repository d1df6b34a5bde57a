/*
 * Recognises characters and encodings that a reader of a script cannot see, and turns those on a
 * given line into notes of a diagnostic. The lookups work on plain bytes and answer with an empty
 * or zero result when nothing matches; explain_invisibles combines them with the line's column to
 * place each note.
 */
#include "check/invisibles.h"

#include <cstdio>

#include "syntax/ascii.h"
#include "syntax/keywords.h"

namespace {

struct lookalike_row {
    std::string_view bytes;
    unsigned code;
    const char* name;
};

// The characters a keyboard or a copy from a web page puts where a space
// was meant.
constexpr lookalike_row lookalikes[] = {
    {"\xC2\xA0", 0x00A0, "no-break space"},
    {"\xE2\x80\x80", 0x2000, "en quad"},
    {"\xE2\x80\x81", 0x2001, "em quad"},
    {"\xE2\x80\x82", 0x2002, "en space"},
    {"\xE2\x80\x83", 0x2003, "em space"},
    {"\xE2\x80\x84", 0x2004, "three-per-em space"},
    {"\xE2\x80\x85", 0x2005, "four-per-em space"},
    {"\xE2\x80\x86", 0x2006, "six-per-em space"},
    {"\xE2\x80\x87", 0x2007, "figure space"},
    {"\xE2\x80\x88", 0x2008, "punctuation space"},
    {"\xE2\x80\x89", 0x2009, "thin space"},
    {"\xE2\x80\x8A", 0x200A, "hair space"},
    {"\xE2\x80\x8B", 0x200B, "zero width space"},
    {"\xE2\x80\xAF", 0x202F, "narrow no-break space"},
    {"\xE2\x81\x9F", 0x205F, "medium mathematical space"},
    {"\xE2\x81\xA0", 0x2060, "word joiner"},
    {"\xE3\x80\x80", 0x3000, "ideographic space"},
    {"\xEF\xBB\xBF", 0xFEFF, "zero width no-break space"},
};

// 0 a trailing space, 1 trailing spaces, 2 a trailing tab, 3 other white
// space: the alternatives of the note.
int trailing_kind(std::string_view tail) {
    if (tail == " ") return 0;
    // A single space has returned already, so this means two or more. A lone tab gives 2; two
    // tabs, or a space and a tab, give 3.
    if (tail.find_first_not_of(' ') == std::string_view::npos) return 1;
    return tail == "\t" ? 2 : 3;
}

}  // namespace

space_lookalike lookalike_at(std::string_view text, std::size_t at) {
    // No row starts with a byte below 0xC2, so ASCII text skips the table. Without the cast a
    // signed char would compare as negative and no row would be found.
    if (at >= text.size() || static_cast<unsigned char>(text[at]) < 0xC2) return {};
    for (const lookalike_row& row : lookalikes)
        if (text.substr(at).starts_with(row.bytes)) return {row.bytes.size(), row.code, row.name};
    return {};
}

// Works on any mix of the two: a tab and a two-byte no-break space from 0 give 3.
std::size_t skip_blanks_and_lookalikes(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        if (text[at] == ' ' || text[at] == '\t')
            ++at;
        else if (space_lookalike l = lookalike_at(text, at); l.size)
            at += l.size;
        else
            break;
    }
    return at;
}

// Only the letters of `text` are lowered, so the keywords must be lower case themselves. The
// result views the keyword, not `text`, and a word already spelled right does not match itself.
std::string_view miscased_keyword(std::string_view text) {
    for (std::string_view keyword : {header_keyword, conditional_keyword, loop_keyword, else_keyword}) {
        if (text.size() < keyword.size() || text.starts_with(keyword)) continue;
        bool same = true;
        for (std::size_t i = 0; same && i < keyword.size(); ++i) same = ascii_lower(text[i]) == keyword[i];
        if (same) return keyword;
    }
    return {};
}

std::string code_point_digits(unsigned code) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", code);
    return digits;
}

int utf16_order(std::string_view data) {
    if (data.starts_with("\xFF\xFE")) return 1;
    if (data.starts_with("\xFE\xFF")) return 2;
    if (data.size() < 8) return 0;
    bool little = true, big = true;
    // Without a mark, four pairs must each have their zero byte on the same side: "a\0b\0c\0d\0"
    // gives 1. The first pair already rules out one of the orders.
    for (std::size_t i = 0; i < 8; i += 2) {
        little = little && data[i] != '\0' && data[i + 1] == '\0';
        big = big && data[i] == '\0' && data[i + 1] != '\0';
    }
    return little ? 1 : big ? 2 : 0;
}

void explain_invisibles(const source_text& text, diagnostic_builder& d, std::size_t at) {
    if (!d) return;
    std::string_view whole = text.raw(at);
    bool marked = at == 0 && whole.starts_with("\xEF\xBB\xBF");
    if (marked) d.note<diag::note_byte_order_mark>({0, 3});
    std::size_t column = text_column(whole);
    if (column <= whole.size() && whole[column - 1] == '\t') d.note<diag::note_tab>({at + column - 1, at + column});
    std::size_t cr = whole.find('\r');
    if (cr != std::string_view::npos) d.note<diag::note_lone_cr>({at + cr, at + cr + 1});
    std::string_view visible = cut_at_zero(whole);
    // Starts past a byte order mark, whose bytes are also a row of the table and would be noted
    // twice. The first lookalike ends the search.
    for (std::size_t i = marked ? 3 : 0; i < visible.size(); ++i) {
        space_lookalike l = lookalike_at(visible, i);
        if (!l.size) continue;
        d.note<diag::note_space_lookalike>({at + i, at + i + l.size}, l.name, code_point_digits(l.code));
        break;
    }

    std::size_t last = visible.find_last_not_of(" \t");
    std::size_t end = last == std::string_view::npos ? 0 : last + 1;
    // Blanks count as trailing only from the column where the text starts: in "go " that is 1 and
    // `end` is 2, so [2, 3) is noted. On a line of blanks alone `end` is 0, and only column 1
    // passes, which keeps plain indentation out.
    if (end < visible.size() && end + 1 >= column)
        d.note<diag::note_trailing_blank>({at + end, at + visible.size()}, trailing_kind(visible.substr(end)));
}
