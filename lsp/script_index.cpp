/*
 * Walks a script once with a visitor that records functions, blocks, calls and tokens as the walk
 * reports them, then answers lookups on the finished index. The visitor's callbacks share state: a
 * header, control or else line leaves its offset for the block that opens next, and a stack of
 * open blocks gives each new one its parent. Blocks refer to each other by index, so a variable's
 * name is built by climbing parents and resolved by descending through children. The lookups by
 * offset are binary searches and rely on entries being recorded in source order.
 */
#include "lsp/script_index.h"

#include <algorithm>

#include "syntax/block_walk.h"
#include "syntax/source.h"
#include "syntax/source_lines.h"

namespace {

constexpr std::string_view exec_word = spaceless(exec_command);

bool ends_a_command(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '"' || c == ';'; }

struct index_recorder : walk_visitor {
    const source_stream& source;
    script_index& result;
    // Indices into result.blocks of the blocks not yet closed, the innermost last.
    std::vector<std::size_t> open{};
    std::size_t opener_at = 0;  // the control or "else" line whose block opens next

    std::size_t here() const { return current_line_start(source); }
    // Subtracts pointers, so the line must be a view into the source's own bytes; a copy would
    // give a meaningless offset.
    std::size_t offset_of(std::string_view line) const {
        return static_cast<std::size_t>(line.data() - source.bytes().data());
    }
    void token(std::size_t at, std::size_t size, token_kind kind) {
        if (size > 0) result.tokens.push_back({at, static_cast<std::uint32_t>(size), kind});
    }

    // Every "sp_sc_exec_cvar NAME" of a line: at its start or after a
    // blank, a quote or a ';', and followed by blanks and a name.
    void find_calls(std::string_view line, std::size_t from) {
        std::size_t at = offset_of(line);
        for (std::size_t found = line.find(exec_word, from); found != std::string_view::npos;
             found = line.find(exec_word, found + 1)) {
            if (found > 0 && !ends_a_command(line[found - 1])) continue;
            std::size_t name = found + exec_word.size();
            if (name >= line.size() || (line[name] != ' ' && line[name] != '\t')) continue;
            while (name < line.size() && (line[name] == ' ' || line[name] == '\t')) ++name;
            std::size_t end = called_name_end(line, name);
            if (end == name) continue;
            token(at + found, exec_word.size(), token_kind::keyword);
            token(at + name, end - name, token_kind::call);
            result.calls.push_back({at + name, at + end});
            // The loop adds one, so the search resumes at the name's end and a name is not itself
            // read as a command. In "sp_sc_exec_cvar a;sp_sc_exec_cvar b" the first name spans 16
            // to 17, and the next search starts at the ';'.
            found = end - 1;
        }
    }

    void comment_here() {
        std::size_t at = here();
        std::string_view raw = raw_line_at(source.bytes(), at);
        std::size_t text = std::min(text_column(raw) - 1, raw.size());
        // The column was clamped to the line with its CR, so after this it can lie one past the
        // end; the second clamp below keeps substr from throwing.
        if (raw.ends_with('\r')) raw.remove_suffix(1);
        if (raw.substr(std::min(text, raw.size())).starts_with(comment_mark))
            token(at + text, raw.size() - text, token_kind::comment);
    }

    void function_started(std::string_view header, std::string_view name) {
        std::size_t at = offset_of(header);
        std::string_view raw_name = function_name_of(header);
        std::size_t from = at + header_keyword.size();
        token(at, spaceless(header_keyword).size(), token_kind::keyword);
        token(from, raw_name.size(), token_kind::function);
        // The function's own block has not opened yet: blocks.size() is the index the next one
        // pushed will take.
        result.functions.push_back(
            {std::string(name), std::string(raw_name), here(), from, from + raw_name.size(), result.blocks.size()});
        opener_at = here();
    }
    void block_opened(std::string_view, int level, std::string_view) {
        indexed_block block;
        block.level = level;
        block.function = result.functions.size() - 1;
        block.opener_at = opener_at;
        block.brace_at = source.position;
        std::size_t index = result.blocks.size();
        if (!open.empty()) {
            block.parent = open.back();
            // This reference dies when push_back below reallocates the blocks, so the child is
            // entered under its parent first. Numbers start at 1: with two siblings present, the
            // new block is number 3.
            std::vector<std::size_t>& siblings = result.blocks[open.back()].children;
            block.number = static_cast<std::uint32_t>(siblings.size() + 1);
            siblings.push_back(index);
        }
        result.blocks.push_back(std::move(block));
        open.push_back(index);
    }
    void block_closed(std::string_view, int) {
        // A block still open when the walk fails keeps none here.
        result.blocks[open.back()].close_at = here();
        open.pop_back();
    }
    void statement_added(int, std::string_view raw) { find_calls(raw, 0); }
    void control_started(int, std::string_view raw) {
        opener_at = here();
        std::size_t keyword = raw.starts_with(conditional_keyword) ? conditional_keyword.size() : loop_keyword.size();
        token(offset_of(raw), keyword - 1, token_kind::keyword);
        // The whole line is passed with a starting point, not a cut line, so the character before
        // a command can still be checked.
        find_calls(raw, keyword);
    }
    void else_read(int) {
        opener_at = here();
        std::string_view raw = raw_line_at(source.bytes(), opener_at);
        token(opener_at + std::min(text_column(raw) - 1, raw.size()), else_keyword.size(), token_kind::keyword);
    }
    void line_skipped(int) { comment_here(); }
    void top_line_skipped() { comment_here(); }
};

}  // namespace

// Returns `from` itself where no name stands there, which find_calls takes as no call.
std::size_t called_name_end(std::string_view line, std::size_t from) {
    while (from < line.size() && !ends_a_command(line[from])) ++from;
    return from;
}

script_index index_script(std::string_view text) {
    script_index result;
    // Only the tail is cut, so offsets in the index hold for the whole text too.
    source_stream source = source_borrowing(text.substr(0, input_end(text)));
    source_walk walk{source, {}};
    // The recorder writes straight into result, which is why the entries made before a throw
    // survive it.
    index_recorder recorder{{}, source, result};
    try {
        walk_source(walk, recorder);
    } catch (const translation_failure&) {
        // What was read up to the failure stands; the checker reports it.
    }
    return result;
}

std::string block_name(const script_index& index, std::size_t block) {
    std::vector<std::uint32_t> numbers;
    // Numbers are gathered innermost first and appended in reverse: block 1 inside block 2 of "f"
    // gathers 1, 2 and becomes "f_2_1".
    for (; index.blocks[block].parent != indexed_block::none; block = index.blocks[block].parent)
        numbers.push_back(index.blocks[block].number);
    std::string name = index.functions[index.blocks[block].function].name;
    for (auto n = numbers.rbegin(); n != numbers.rend(); ++n) name.append(1, '_').append(std::to_string(*n));
    return name;
}

namespace {

// The nested block of the function `function` that the numbers after its
// name (`suffix`, "_2_1") lead to.
std::optional<std::size_t> descend(const script_index& index, std::size_t function, std::string_view suffix) {
    std::size_t block = index.functions[function].block;
    while (!suffix.empty()) {
        suffix.remove_prefix(1);  // the '_'
        std::size_t digits = 0;
        std::uint64_t number = 0;
        // The bound is tested before each digit, so the product stays well within 64 bits. A
        // longer run of digits stops early and is refused below, as its next character is not '_'.
        while (digits < suffix.size() && suffix[digits] >= '0' && suffix[digits] <= '9' && number < (1u << 31))
            number = number * 10 + static_cast<unsigned>(suffix[digits++] - '0');
        // A leading zero is refused because block_name writes none: "_01" names no block, though
        // "_1" may.
        if (digits == 0 || suffix[0] == '0' || (digits < suffix.size() && suffix[digits] != '_')) return std::nullopt;
        const std::vector<std::size_t>& children = index.blocks[block].children;
        if (number == 0 || number > children.size()) return std::nullopt;
        block = children[static_cast<std::size_t>(number - 1)];
        suffix.remove_prefix(digits);
    }
    return block;
}

}  // namespace

found_names find_called(const script_index& index, std::string_view name) {
    found_names found;
    for (std::size_t f = 0; f < index.functions.size(); ++f)
        if (index.functions[f].raw_name == name || index.functions[f].name == name) found.functions.push_back(f);
    // Every '_' that a number follows may end a function's name: the last
    // function of that name whose blocks hold the numbers is the variable.
    for (std::size_t split = name.find('_'); split != std::string_view::npos; split = name.find('_', split + 1)) {
        // For "a_b_2" the first '_' is passed over, and the second tries function "a_b" with
        // suffix "_2".
        if (split + 1 >= name.size() || name[split + 1] < '0' || name[split + 1] > '9') continue;
        std::string_view prefix = name.substr(0, split);
        // Runs from the last function back, since a later one replaces an earlier one of the same
        // name; an earlier one is still tried if the later lacks such a block.
        for (std::size_t f = index.functions.size(); f-- > 0;) {
            if (index.functions[f].name != prefix) continue;
            if (std::optional<std::size_t> block = descend(index, f, name.substr(split))) {
                found.block = block;
                return found;
            }
        }
    }
    return found;
}

const indexed_call* call_at(const script_index& index, std::size_t at) {
    // Finds the first call starting after `at`, so the one before it is the only candidate. With
    // names at 16 to 17 and 34 to 35, offset 17 gives the first and 20 gives null. The pointer
    // returned is into index.calls and lasts only while that vector is unchanged.
    auto after = std::upper_bound(index.calls.begin(), index.calls.end(), at,
                                  [](std::size_t offset, const indexed_call& call) { return offset < call.from; });
    if (after == index.calls.begin()) return nullptr;
    const indexed_call& call = *std::prev(after);
    return at <= call.to ? &call : nullptr;
}

// Matches the name on the header line alone; an offset in the keyword before it or in the body
// gives null.
const indexed_function* header_at(const script_index& index, std::size_t at) {
    auto after = std::upper_bound(index.functions.begin(), index.functions.end(), at,
                                  [](std::size_t offset, const indexed_function& f) { return offset < f.name_from; });
    if (after == index.functions.begin()) return nullptr;
    const indexed_function& function = *std::prev(after);
    return at <= function.name_to ? &function : nullptr;
}
