#pragma once

// The definition sequence of a block, the console commands that leave its
// statements in one host variable, built without any output file: the
// translator writes it to a function file, the language server shows it.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// A block's statements in source order. A statement line stays where it
// stands in the source, raw, and is escaped only as its definition is
// written, so that its bytes are copied once, into the output; a control
// statement, which the walk builds, is held escaped in the list's own text.
// The list is packed, a few bytes a statement, and reused from block to
// block, so that a block of a million statements costs linear time and
// little memory beside the source: each statement is a varint of its size
// shifted left once, the low bit set for a built one, and a raw one then a
// varint of the gap from the end of the raw statement before it (from the
// source's start for the first). A block's raw lines come in source order,
// so no gap is negative.
struct statement_list {
    const char* source = nullptr;  // the source's data, where raw lines stand
    std::string packed{};          // the varints in its first packed_size bytes; the rest is room
    std::size_t packed_size = 0;
    std::size_t count = 0;
    std::size_t raw_end = 0;        // where the last raw statement ends in the source
    std::string built{};            // the escaped texts of built statements, one after another
    std::size_t building_from = 0;  // where in `built` a statement being written there starts
};

inline void clear_statements(statement_list& list) {
    list.packed_size = 0;
    list.built.clear();
    list.count = 0;
    list.raw_end = 0;
}

namespace statement_packing {

inline char* put_varint(char* out, std::size_t value) {
    while (value >= 0x80) {
        *out++ = static_cast<char>(value | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<char>(value);
    return out;
}

inline std::size_t get_varint(const char*& in) {
    std::size_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
        auto byte = static_cast<unsigned char>(*in++);
        value |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (byte < 0x80) return value;
    }
}

// Room for `size` more bytes of varints, written through the pointer:
// appending two to four bytes to a string would call memcpy once a line.
inline char* packed_room(statement_list& list, std::size_t size) {
    if (list.packed.size() - list.packed_size < size)
        list.packed.resize(std::max(2 * list.packed.size(), list.packed_size + size + 256));
    return list.packed.data() + list.packed_size;
}

inline void packed_up_to(statement_list& list, const char* end) {
    list.packed_size = static_cast<std::size_t>(end - list.packed.data());
}

}  // namespace statement_packing

// A raw line of the source that `list.source` holds.
inline void append_statement(statement_list& list, std::string_view raw_line) {
    auto at = static_cast<std::size_t>(raw_line.data() - list.source);
    char* end = statement_packing::put_varint(statement_packing::packed_room(list, 20), raw_line.size() << 1);
    statement_packing::packed_up_to(list, statement_packing::put_varint(end, at - list.raw_end));
    list.raw_end = at + raw_line.size();
    ++list.count;
}

// The escaped text that the list's built texts have gained from offset
// `from` on, written there by the caller, as one statement.
inline void end_built_statement(statement_list& list, std::size_t from) {
    char* room = statement_packing::packed_room(list, 10);
    statement_packing::packed_up_to(list, statement_packing::put_varint(room, (list.built.size() - from) << 1 | 1));
    ++list.count;
}

// A text already escaped, which the list keeps a copy of.
inline void append_built_statement(statement_list& list, std::string_view escaped) {
    std::size_t from = list.built.size();
    list.built += escaped;
    end_built_statement(list, from);
}

// One statement of a list, as its reader gives it: the raw line in the
// source, or the built text in the list's own.
struct listed_statement {
    bool built;
    std::string_view text;
};

// Reads a list's statements in order.
struct statement_reader {
    const statement_list& list;
    const char* at = list.packed.data();
    std::size_t raw_end = 0;
    std::size_t built_at = 0;

    listed_statement next() {
        std::size_t head = statement_packing::get_varint(at);
        std::size_t size = head >> 1;
        if (head & 1) {
            built_at += size;
            return {true, std::string_view(list.built).substr(built_at - size, size)};
        }
        std::size_t from = raw_end + statement_packing::get_varint(at);
        raw_end = from + size;
        return {false, std::string_view(list.source + from, size)};
    }
};

// The console commands that leave the block's statements, one per line, in
// the host variable `block_name`, handed to `out`, which has two members:
//   void text(std::string_view escaped);
//   void line(std::string_view head, std::string_view raw, std::string_view tail);
// the second writes `raw` escaped between `head` and `tail`; sixteen bytes
// that it may read follow `head` in memory, and eight from the start of
// `tail`. Lines end in CR LF, as the function file has them, or in LF, to be
// shown. `line` is room to build the statement lines' head in, kept by the
// caller from block to block.
template <bool crlf, class Sink>
void put_definition_sequence(Sink& out, std::string_view block_name, const statement_list& statements,
                             std::string& line) {
    constexpr std::string_view line_end = crlf ? "\r\n" : "\n";
    // Padded to eight bytes, which a line's tail may be copied in.
    static constexpr char last_end_text[8] = {'"', crlf ? '\r' : '\n', '\n'};
    static constexpr char other_end_text[8] = {'%', '0', 'A', '"', crlf ? '\r' : '\n', '\n'};
    constexpr std::string_view last_end(last_end_text, crlf ? 3 : 2);
    constexpr std::string_view other_end(other_end_text, crlf ? 6 : 5);
    out.text("zero ");
    out.text(block_name);
    out.text(line_end);
    // Each statement's line begins with the same head, built once with room
    // to read past it. A block of one statement writes its head in pieces
    // instead: built, its name would be copied once more for one line, and
    // deep blocks have long names and one statement each.
    static constexpr char no_head[16] = {};
    std::string_view head(no_head, 0);
    if (statements.count == 1) {
        out.text("sp_sc_cvar_append ");
        out.text(block_name);
        out.text(" \"");
    } else {
        line.assign("sp_sc_cvar_append ").append(block_name).append(" \"");
        std::size_t head_size = line.size();
        line.append(16, ' ');
        head = std::string_view(line.data(), head_size);
    }
    statement_reader reader{statements};
    for (std::size_t i = 0; i < statements.count; ++i) {
        std::string_view tail = i + 1 == statements.count ? last_end : other_end;
        listed_statement statement = reader.next();
        if (statement.built) {
            out.text(head);
            out.text(statement.text);
            out.text(tail);
        } else {
            out.line(head, statement.text, tail);
        }
    }
    out.text("sp_sc_cvar_unescape ");
    out.text(block_name);
    out.text(" ");
    out.text(block_name);
    out.text(line_end);
    out.text(line_end);
}
