#include "check/name_index.h"

#include <algorithm>
#include <array>
#include <numeric>

std::optional<name_index> index_names(const std::vector<std::string_view>& names) {
    std::size_t letters = 0;
    for (std::string_view name : names) letters += name.size();
    if (letters >= name_index::none - 1 || names.size() >= name_index::none) return std::nullopt;
    // Sorted, a name shares its prefix with the one before, and its new
    // nodes follow that prefix's: the trie comes out in pre-order.
    std::vector<std::uint32_t> order(names.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return names[a] < names[b]; });
    name_index index;
    std::vector<name_index::node>& nodes = index.nodes;
    nodes.push_back({'\0', 0, name_index::none, 0});
    std::vector<std::uint32_t> path{0};  // the nodes from the root to the last one made
    auto leave = [&] {
        nodes[path.back()].size = static_cast<std::uint32_t>(nodes.size() - path.back());
        path.pop_back();
    };
    std::string_view last;
    for (std::uint32_t entry : order) {
        std::string_view name = names[entry];
        std::size_t shared = static_cast<std::size_t>(
            std::mismatch(name.begin(), name.begin() + std::min(name.size(), last.size()), last.begin()).first -
            name.begin());
        while (path.size() > shared + 1) leave();
        for (std::size_t i = shared; i < name.size(); ++i) {
            path.push_back(static_cast<std::uint32_t>(nodes.size()));
            nodes.push_back({name[i], 0, name_index::none, 0});
        }
        // Of equal names, sorted stably, the first keeps the node.
        if (nodes[path.back()].entry == name_index::none) nodes[path.back()].entry = entry;
        for (std::uint32_t on_path : path)
            nodes[on_path].longest = std::max(nodes[on_path].longest, static_cast<std::uint32_t>(name.size()));
        last = name;
    }
    while (!path.empty()) leave();
    return index;
}

namespace {

// A row of the edit table: the distances from a prefix of the names, of
// `depth` letters, to the prefixes of the word of depth - max_limit to
// depth + max_limit letters. A column outside the band, or outside the
// word, is past any limit, as a distance is never below the difference in
// length.
constexpr std::ptrdiff_t reach = static_cast<std::ptrdiff_t>(name_index::max_limit);
using band = std::array<std::uint8_t, 2 * name_index::max_limit + 1>;

struct rows_of_word {
    std::string_view word;
    std::uint8_t past;  // the limit + 1, which stands for anything more

    std::uint8_t at(const band& row, std::ptrdiff_t depth, std::ptrdiff_t column) const {
        std::ptrdiff_t t = column - depth + reach;
        if (t < 0 || t >= static_cast<std::ptrdiff_t>(row.size()) || column < 0 ||
            column > static_cast<std::ptrdiff_t>(word.size()))
            return past;
        return row[static_cast<std::size_t>(t)];
    }

    std::uint8_t at_most(std::ptrdiff_t value) const { return value < past ? static_cast<std::uint8_t>(value) : past; }

    // The row of the empty prefix: a column's distance is its length.
    band first() const {
        band row;
        for (std::ptrdiff_t t = 0; t < static_cast<std::ptrdiff_t>(row.size()); ++t) {
            std::ptrdiff_t j = t - reach;
            row[static_cast<std::size_t>(t)] =
                j >= 0 && j <= static_cast<std::ptrdiff_t>(word.size()) ? at_most(j) : past;
        }
        return row;
    }

    // The row of a prefix one letter longer than that of `row` (at `depth`),
    // whose last letters were `before` and `letter`; `above` is the row of
    // the prefix one letter shorter, for a swap of neighbours.
    band next(const band& above, const band& row, std::ptrdiff_t depth, char before, char letter) const {
        band out;
        std::ptrdiff_t next_depth = depth + 1;
        for (std::ptrdiff_t t = 0; t < static_cast<std::ptrdiff_t>(out.size()); ++t) {
            std::ptrdiff_t j = next_depth - reach + t;
            std::ptrdiff_t value = past;
            if (j == 0) {
                value = next_depth;
            } else if (j > 0 && j <= static_cast<std::ptrdiff_t>(word.size())) {
                value = at(row, depth, j) + 1;
                if (t > 0) value = std::min<std::ptrdiff_t>(value, out[static_cast<std::size_t>(t - 1)] + 1);
                auto letter_at = [&](std::ptrdiff_t k) { return word[static_cast<std::size_t>(k)]; };
                value = std::min<std::ptrdiff_t>(value, at(row, depth, j - 1) + (letter != letter_at(j - 1)));
                if (depth >= 1 && j >= 2 && letter == letter_at(j - 2) && before == letter_at(j - 1))
                    value = std::min<std::ptrdiff_t>(value, at(above, depth - 1, j - 2) + 1);
            }
            out[static_cast<std::size_t>(t)] = at_most(value);
        }
        return out;
    }
};

}  // namespace

namespace {

// The search within exactly `limit` edits.
nearest_name find_within(const name_index& index, std::string_view word, std::size_t limit) {
    rows_of_word rows{word, static_cast<std::uint8_t>(limit + 1)};
    const std::vector<name_index::node>& nodes = index.nodes;
    auto end = static_cast<std::ptrdiff_t>(word.size());
    nearest_name best{name_index::none, limit + 1};
    auto consider = [&](std::uint32_t entry, std::size_t distance) {
        if (entry == name_index::none || distance > limit) return;
        if (distance < best.distance || (distance == best.distance && entry < best.entry)) best = {entry, distance};
    };
    // The path from the root to the node last entered, with each node's row.
    std::vector<std::uint32_t> path{0};
    std::vector<band> path_rows{rows.first()};
    consider(nodes[0].entry, rows.at(path_rows[0], 0, end));
    for (std::uint32_t i = 1; i < nodes.size();) {
        if (nodes[i].longest + limit < word.size()) {
            i += nodes[i].size;  // every name below is too short
            continue;
        }
        while (path.back() + nodes[path.back()].size <= i) {
            path.pop_back();
            path_rows.pop_back();
        }
        auto depth = static_cast<std::ptrdiff_t>(path.size() - 1);
        const band& row = path_rows.back();
        const band& above = depth >= 1 ? path_rows[path_rows.size() - 2] : row;
        band next = rows.next(above, row, depth, nodes[path.back()].letter, nodes[i].letter);
        if (*std::min_element(next.begin(), next.end()) > limit) {
            i += nodes[i].size;  // every name below is farther
            continue;
        }
        consider(nodes[i].entry, rows.at(next, depth + 1, end));
        path.push_back(i);
        path_rows.push_back(next);
        ++i;
    }
    return best;
}

}  // namespace

// A search within fewer edits leaves far more of the trie: the nearest
// name is looked for within 0 edits, then 1, then the limit, and the first
// search that finds one has found the least distance.
nearest_name find_nearest(const name_index& index, std::string_view word, std::size_t limit) {
    limit = std::min(limit, name_index::max_limit);
    for (std::size_t within = 0; within <= limit; ++within) {
        nearest_name found = find_within(index, word, within);
        if (found.entry != name_index::none) return found;
    }
    return {name_index::none, limit + 1};
}
