#pragma once

// The blocks of a document as the translator reads them, for an editor:
// each block's console variable, the lines that open and close it, and the
// statements its definition holds. A source that fails somewhere has the
// blocks read up to there; those still open have no closing line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "translate/definition.h"

struct outline_block {
    std::string name;    // the console variable, escaped as the translator names it
    std::string opener;  // the header, control or "else" line's text
    int level = 0;
    std::size_t opener_at = 0;    // byte offsets of the starts of those lines
    std::size_t brace_at = 0;     // the "{" line
    std::size_t close_at = npos;  // the "}" line, or npos while the block never closed
    statement_list statements;    // its lines stand in the text the outline was made of
    std::vector<std::size_t> children;

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
};

struct outline {
    std::vector<outline_block> blocks;   // in the order they open
    std::vector<std::size_t> functions;  // the level-0 blocks
    // Whether blocks were left out: a block's name grows with its depth, so
    // deep nesting would make the outline's names grow with the square of
    // the document; they are kept within a multiple of its size.
    bool cut_short = false;
};

// The outline of `text`, which must outlive it: each block's statements
// point into it, so that they cost no copy of the text.
outline outline_of(std::string_view text);

// The definition lines the translator writes for a closed block.
std::string definition_lines(const outline_block& block);
