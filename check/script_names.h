#pragma once

// What the checker keeps of a script's names once it is walked, for the
// checks that compare names: within the script at its end, and across the
// scripts checked together.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A nested block by the hash of its name: a block costs no allocation, and a
// function name is compared with all of them at the end.
struct nested_block {
    std::uint64_t hash;
    std::size_t at;
    std::size_t function;  // the index of its function among the headers
};

// The order of the nested blocks once the walk is done: by hash, and blocks
// of one name (those of a function defined twice) in source order, so that
// it is the same however the list was put together.
constexpr bool nested_order(const nested_block& a, const nested_block& b) {
    return a.hash != b.hash ? a.hash < b.hash : a.at < b.at;
}

struct function_header {
    std::string name;      // escaped, as the console sees it
    std::string raw_name;  // as written
    std::size_t at;
    bool first;  // the first function of its name (a duplicate is reported as such)
};

// A statement of one word, which may be a function's name alone.
// Sixteen bytes, since a block of a million one-word statements keeps a
// million of them.
struct bare_word {
    std::size_t at;  // where the word starts in the source
    std::uint32_t size;
    std::uint32_t function;  // the index of the function it stands in, among the headers
};

struct block_names {
    std::vector<function_header> headers;
    std::vector<nested_block> nested;  // sorted by hash once the walk is done
    std::vector<bare_word> words;
    std::vector<bare_word> argued;  // statements whose first word names a function; `size` is that word's
    std::vector<bare_word> calls;   // the names after "sp_sc_exec_cvar " of lines that call one
};

// Where the first word of a statement ends, or npos for a line of one word
// (a CR at its end aside). Most statements have a space early; a loop finds
// it sooner than a search for either of two bytes, which tests each byte
// against both in turn.
constexpr std::size_t first_blank(std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == ' ' || line[i] == '\t') return i;
    return std::string_view::npos;
}

// The function a word of one line names: the word itself, or, written as a
// call in other languages ("ready_up()"), the part before its parentheses.
constexpr std::string_view called_name(std::string_view word) {
    if (!word.ends_with(')')) return word;  // most words: one test
    std::size_t open = word.find('(');
    return open != std::string_view::npos && open > 0 ? word.substr(0, open) : word;
}

// A set of words as bits, by their first and last bytes and their length:
// a word whose bit is clear is none of the words, known without a search.
// Statements' first words and function names seldom share all three.
struct word_shapes {
    std::uint64_t lengths[256] = {};  // a bit per length (the last for 63 and longer)

    void add(std::string_view word) { lengths[row(word)] |= bit(word); }
    bool may_hold(std::string_view word) const { return !word.empty() && (lengths[row(word)] & bit(word)); }

    static unsigned row(std::string_view word) {
        return (static_cast<unsigned char>(word.front()) + 7u * static_cast<unsigned char>(word.back())) & 255u;
    }
    static std::uint64_t bit(std::string_view word) {
        return std::uint64_t{1} << (word.size() < 63 ? word.size() : 63);
    }
};

// The functions that a word may name, looked up without a search for the
// words that cannot be one: most first words of statements ("wait",
// "bind") are no function's name.
struct function_finder {
    std::vector<std::pair<std::string_view, std::size_t>> names;  // raw name and header, sorted
    word_shapes shapes;

    void add(std::string_view name, std::size_t header);
    void sort();
    // The header of the function whose raw name is `word`, or none.
    const std::size_t* find(std::string_view word) const;
};

// The finder of a script's functions, by their raw names.
function_finder functions_of(const block_names& names);

// FNV-1a over `text`, continued from `hash`: a nested block's name hashes as
// its parent's continued by its suffix.
constexpr std::uint64_t name_hash(std::string_view text, std::uint64_t hash = 14695981039346656037ull) {
    for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
}

// Whether `name` has the form of a nested block's name of the function
// `owner`: the function's name, "_" and more.
constexpr bool names_block_of(std::string_view name, std::string_view owner) {
    return name.size() > owner.size() && name.starts_with(owner) && name[owner.size()] == '_';
}

// The nested block of `names` whose name is `name`, or null: a hash that
// matches is checked against the name's form, its function's name and "_".
const nested_block* find_nested_block(const block_names& names, std::string_view name);
