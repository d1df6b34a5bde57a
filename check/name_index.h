#pragma once

// The nearest of many names to a word, as edit_distance counts the edits,
// without comparing the word with each name: the names in a trie, kept in
// pre-order, which the search walks with the rows of the edit table, each
// row only the columns near its diagonal, leaving every subtree whose row
// is past the limit or whose names are all too short to be within it (a
// distance is never below the difference in length, and numbered names
// share long prefixes with calls of longer words). A script of thousands of functions that calls
// thousands of variables it does not define costs a few nodes per call.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

struct name_index {
    struct node {
        char letter;
        std::uint32_t size;     // the nodes of its subtree, itself included
        std::uint32_t entry;    // the name that ends here, or `none`
        std::uint32_t longest;  // the length of the longest name in its subtree
    };
    static constexpr std::uint32_t none = 0xFFFFFFFF;
    static constexpr std::size_t max_limit = 2;
    std::vector<node> nodes;  // nodes[0] is the root, the empty name
};

// The index of `names`, each name's entry its position there; none where
// they hold four thousand million letters or more.
std::optional<name_index> index_names(const std::vector<std::string_view>& names);

struct nearest_name {
    std::uint32_t entry = name_index::none;  // the first entry at the least distance
    std::size_t distance = 0;
};

// The entry nearest to `word` within `limit` edits (at most max_limit), at
// the distance edit_distance gives; at a tie, the entry that comes first.
nearest_name find_nearest(const name_index& index, std::string_view word, std::size_t limit);
