/*
 * Looks names up by binary search: nested blocks by hash, functions by raw name in a finder that
 * is filled, then sorted, then searched.
 */
#include "check/script_names.h"

#include <algorithm>

const nested_block* find_nested_block(const block_names& names, std::string_view name) {
    std::uint64_t hash = name_hash(name);
    auto clash = std::lower_bound(names.nested.begin(), names.nested.end(), hash,
                                  [](const nested_block& a, std::uint64_t h) { return a.hash < h; });
    // Different names can share a hash, so the walk goes on past a block whose owner does not fit.
    for (; clash != names.nested.end() && clash->hash == hash; ++clash) {
        const std::string& owner = names.headers[clash->function].name;
        if (names_block_of(name, owner)) return &*clash;
    }
    return nullptr;
}

void function_finder::add(std::string_view name, std::size_t header) {
    // The shapes read a word's first and last bytes, which an empty name lacks.
    if (name.empty()) return;
    names.emplace_back(name, header);
    shapes.add(name);
}

// The finder holds views into the headers' strings, so `names` must outlive it unchanged.
function_finder functions_of(const block_names& names) {
    function_finder finder;
    for (std::size_t h = 0; h < names.headers.size(); ++h) finder.add(names.headers[h].raw_name, h);
    finder.sort();
    return finder;
}

void function_finder::sort() {
    // Stable, so of functions with one name `find` gives the one added first.
    std::stable_sort(names.begin(), names.end(), [](auto& a, auto& b) { return a.first < b.first; });
}

const std::size_t* function_finder::find(std::string_view word) const {
    if (!shapes.may_hold(word)) return nullptr;
    auto at =
        std::lower_bound(names.begin(), names.end(), word, [](auto& a, std::string_view w) { return a.first < w; });
    return at != names.end() && at->first == word ? &at->second : nullptr;
}
