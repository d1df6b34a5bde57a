#pragma once

// What the checker knows of each level of open blocks as the walk goes:
// what came last at the level (for an "else" that follows), what cut a
// conditional off from its "else", and whether the line before only
// looked like one that opens a block. The walk's hooks move it; the checks
// of statements read it.

#include <cstddef>
#include <string_view>
#include <vector>

// What came last at a level, for an "else" line that follows it.
enum class before_else { nothing, conditional, loop };

struct level_state {
    before_else last = before_else::nothing;
    std::size_t opener_at = 0;    // where the control line of the last nested block opened here starts
    std::size_t detached_by = 0;  // where the empty line or comment after a conditional's block starts, plus 1
    bool detached_by_comment = false;
    bool opened_nothing = false;   // the line before was a keyword or "else" read as a statement
    bool after_lone_else = false;  // the line before was an "else" that no block's '}' came before
};

struct open_block {
    std::string_view name;  // stands in the walk's buffers while the block is open
    std::size_t at;         // where the header, control or "else" line that opens it starts
};

// A block opens at `depth`: its level starts afresh.
inline level_state& enter_level(std::vector<level_state>& levels, std::size_t depth) {
    if (levels.size() <= depth) levels.resize(depth + 1);
    return levels[depth] = {};
}

// A nested block, whose control line starts at `at`, opened at this level.
inline void nested_block_opened(level_state& state, std::size_t at) {
    state.last = before_else::nothing;
    state.opener_at = at;
}

// A conditional's block closed: an "else" may follow, unless it had one.
inline void conditional_closed(level_state& state, bool had_else) {
    state.last = had_else ? before_else::nothing : before_else::conditional;
    state.detached_by = 0;
}

inline void loop_closed(level_state& state) { state.last = before_else::loop; }

// Whether an empty line or a comment here would cut an "else" that
// follows off from a conditional's block: the first such line after it.
inline bool would_detach(const level_state& state) {
    return state.last == before_else::conditional && !state.detached_by;
}

inline void detach(level_state& state, std::size_t at, bool by_comment) {
    state.detached_by = at + 1;
    state.detached_by_comment = by_comment;
}
