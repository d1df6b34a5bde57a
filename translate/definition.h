#pragma once

// The definition sequence of a block, the console commands that leave its
// statements in one host variable, built without any output file: the
// translator writes it to a function file, the language server shows it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One statement of a block. A statement line stays where it stands in the
// source, raw, and is escaped only as its definition is written, so that
// its bytes are copied once, into the output; a control statement, which the
// walk builds, is held escaped in the list's own text.
struct statement_node {
    std::size_t at;    // the text's offset: in the source, or in the list's own text
    std::size_t size;  // its length, with built_text set for a text of the list's own

    static constexpr std::size_t built_text = ~(~std::size_t{0} >> 1);
};

// A block's statements in source order, in one vector reused from block to
// block, so that a block of a million statements costs linear time and
// little more memory than its source lines.
struct statement_list {
    const char* source = nullptr;  // the source's data, where raw lines stand
    std::vector<statement_node> nodes;
    std::string built;  // the escaped texts of built statements, one after another
};

inline void clear_statements(statement_list& list) {
    list.nodes.clear();
    list.built.clear();
}

// Doubles the room for nodes; past a few megabytes, in huge pages where the
// system grants them, since the page faults of a block of a million
// statements took a third of its time.
void grow_statement_nodes(std::vector<statement_node>& nodes);

inline void append_node(statement_list& list, statement_node node) {
    if (list.nodes.size() == list.nodes.capacity()) [[unlikely]]
        grow_statement_nodes(list.nodes);
    list.nodes.push_back(node);
}

// A raw line of the source that `list.source` holds.
inline void append_statement(statement_list& list, std::string_view raw_line) {
    append_node(list, {static_cast<std::size_t>(raw_line.data() - list.source), raw_line.size()});
}

// A text already escaped, which the list keeps a copy of.
inline void append_built_statement(statement_list& list, std::string_view escaped) {
    append_node(list, {list.built.size(), escaped.size() | statement_node::built_text});
    list.built += escaped;
}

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
    line.assign("sp_sc_cvar_append ").append(block_name).append(" \"");
    std::size_t head_size = line.size();
    line.append(16, ' ');
    std::string_view head(line.data(), head_size);
    const statement_node* last = statements.nodes.data() + statements.nodes.size();
    for (const statement_node* node = statements.nodes.data(); node != last; ++node) {
        std::string_view tail = node + 1 == last ? last_end : other_end;
        if (node->size & statement_node::built_text) {
            out.text(head);
            out.text(std::string_view(statements.built).substr(node->at, node->size & ~statement_node::built_text));
            out.text(tail);
        } else {
            out.line(head, std::string_view(statements.source + node->at, node->size), tail);
        }
    }
    out.text("sp_sc_cvar_unescape ");
    out.text(block_name);
    out.text(" ");
    out.text(block_name);
    out.text(line_end);
    out.text(line_end);
}
