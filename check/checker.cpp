#include "check/checker.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "syntax/block_walk.h"
#include "syntax/failure.h"
#include "syntax/source_lines.h"

namespace {

// What came last at a level, for an "else" line that follows it.
enum class before_else { nothing, conditional, loop };

struct level_state {
    before_else last = before_else::nothing;
    std::size_t detached_by = 0;  // the empty line or comment after a conditional's block
    bool detached_by_comment = false;
    bool opened_nothing = false;  // the line before was a keyword or "else" read as a statement
};

struct open_block {
    std::string_view name;  // stands in the walk's buffers while the block is open
    std::size_t at;         // where the header, control or "else" line that opens it starts
};

// A nested block by the hash of its name: a block costs no allocation, and a
// function name is compared with all of them at the end.
struct nested_block {
    std::uint64_t hash;
    std::size_t at;
    std::size_t function;  // the index of its function among the headers
};

constexpr std::uint64_t fnv_basis = 14695981039346656037ull;

std::uint64_t fnv_continue(std::uint64_t hash, std::string_view text) {
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

std::string_view cut_at_zero(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

std::string_view trim_blanks(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

bool is_blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

struct source_checker {
    const source_stream& source;
    source_walk& walk;
    std::vector<diagnostic>& found;
    line_index lines{};  // built when the first diagnostic needs a line number
    std::vector<open_block> open{};
    std::vector<level_state> levels{};
    std::vector<std::uint64_t> level_hashes{};                 // of each open block's name
    std::unordered_map<std::string, std::size_t> functions{};  // where each name's first header starts
    std::vector<std::pair<std::string, std::size_t>> headers{};
    std::vector<nested_block> nested{};
    std::string function_name{};  // the open function's, which outlives a failure's unwinding

    std::size_t here() const { return current_line_start(source); }
    std::string_view raw(std::size_t at) const { return raw_line_at(source.data, at); }

    std::size_t line_of(std::size_t at) {
        if (lines.starts.empty()) lines = index_lines(source.data);
        return line_at(lines, at);
    }

    // The line's text as the translator reads it, without the escaping:
    // past its leading spaces and up to a zero byte.
    std::string_view text_of(std::size_t at) const {
        std::string_view whole = cut_at_zero(raw(at));
        return whole.substr(std::min(whole.size(), text_column(whole) - 1));
    }

    location text_range(std::size_t at) {
        std::string_view whole = cut_at_zero(raw(at));
        std::size_t column = text_column(whole);
        return {line_of(at), column, std::max(whole.size() + 1, column + 1)};
    }

    diagnostic& add(severity level, std::string_view name, location where, std::string message) {
        found.push_back({level, std::string(name), where, std::move(message), {}});
        return found.back();
    }

    diagnostic& warn(std::string_view name, std::size_t at, std::string message) {
        return add(severity::warning, name, text_range(at), std::move(message));
    }

    // What cannot be seen on a line but changes how it reads.
    void explain_invisibles(diagnostic& d, std::size_t at) {
        std::string_view whole = raw(at);
        std::size_t line = line_of(at);
        if (line == 1 && whole.starts_with("\xEF\xBB\xBF"))
            d.notes.push_back({{1, 1, 4},
                               "the file begins with a byte order mark (EF BB BF), which reads as "
                               "text of its first line"});
        std::size_t column = text_column(whole);
        if (column <= whole.size() && whole[column - 1] == '\t')
            d.notes.push_back({{line, column, column + 1},
                               "a tab, which is not indentation: only leading spaces are dropped"});
        std::size_t cr = whole.find('\r');
        if (cr != std::string_view::npos)
            d.notes.push_back({{line, cr + 1, cr + 2},
                               "a carriage return (0x0D) that ends no line: only LF and CR LF end "
                               "lines, so a file whose lines end in lone CRs reads as one line"});
        std::string_view visible = cut_at_zero(whole);
        std::size_t last = visible.find_last_not_of(" \t");
        std::size_t end = last == std::string_view::npos ? 0 : last + 1;
        if (end < visible.size() && end + 1 >= column) {
            std::string_view tail = visible.substr(end);
            std::string what = tail == " "                                           ? "a trailing space"
                               : tail.find_first_not_of(' ') == std::string_view::npos ? "trailing spaces"
                               : tail == "\t"                                         ? "a trailing tab"
                                                                                      : "trailing white space";
            d.notes.push_back({{line, end + 1, visible.size() + 1},
                               "the line ends in " + what + ", which the translator keeps as text"});
        }
    }

    // Top level.
    // Names come from the walk escaped, as the console sees them.
    void function_started(std::string_view header, std::string_view name) {
        std::size_t at = here();
        std::string_view raw_name = function_name_of(header);
        if (name.empty() || name.find_first_of(" \t") != std::string_view::npos) {
            location where = text_range(at);
            where.column += header_keyword.size();
            where.end_column = where.column + std::max<std::size_t>(raw_name.size(), 1);
            diagnostic& d = add(severity::warning, "function-name", where,
                                name.empty() ? "the function has an empty name, so its block's variable has none"
                                             : "the function name '" + std::string(name) +
                                                   "' holds white space, which stays in its variable's and its "
                                                   "file's names");
            explain_invisibles(d, at);
        }
        std::string key(name);
        auto [first, is_new] = functions.emplace(key, at);
        if (!is_new) {
            diagnostic& d = warn("duplicate-function", at,
                                 "a second function '" + key + "' replaces the first in the console and rewrites its file");
            d.notes.push_back({text_range(first->second), "the first '" + key + "' is defined here"});
        }
        headers.emplace_back(std::move(key), at);
        function_name = name;
    }
    void function_ended(std::string_view) {}
    void top_line_skipped() {}

    // Blocks.
    // The hooks that the walk calls at every level of its recursion stay
    // small; what they rarely need to do stands apart, so that a deep
    // nesting's stack holds little per level.
    [[gnu::noinline]] void block_opened(std::string_view name, int level) {
        std::size_t at = here();
        open.push_back({level == 0 ? std::string_view(function_name) : name, at});
        std::size_t depth = static_cast<std::size_t>(level);
        if (levels.size() <= depth) {
            levels.resize(depth + 1);
            level_hashes.resize(depth + 1);
        }
        levels[depth] = {};
        if (level == 0) {
            level_hashes[0] = fnv_continue(fnv_basis, name);
            return;
        }
        // A nested block's name is its parent's and a suffix.
        level_hashes[depth] = fnv_continue(level_hashes[depth - 1], name.substr(open[depth - 1].name.size()));
        nested.push_back({level_hashes[depth], at, headers.size() - 1});
        levels[depth - 1].last = before_else::nothing;
        std::string_view opener = walk_level_of(walk, static_cast<int>(depth) - 1).line;
        for (std::string_view keyword : {conditional_keyword, loop_keyword})
            if (opener.starts_with(keyword) && is_blank(opener.substr(keyword.size())))
                warn("empty-condition", at,
                     "'" + std::string(keyword.substr(0, keyword.size() - 1)) +
                         "' without a condition: the console decides what an empty one means");
    }
    void block_closed(std::string_view, int) { open.pop_back(); }

    [[gnu::noinline]] void line_skipped(int level) {
        level_state& state = levels[static_cast<std::size_t>(level)];
        if (state.last != before_else::conditional || state.detached_by) return;
        state.detached_by = here() + 1;  // 0 stands for none
        state.detached_by_comment = !text_of(state.detached_by - 1).empty();
    }

    // Most statements begin with none of the characters a near miss begins
    // with; they cost a test of their first byte.
    static bool may_be_near_miss(std::string_view text) {
        switch (text.empty() ? '\0' : text.front()) {
        case '{': case '}': case '\t': return true;
        case 'e': return text.starts_with("else");
        case 'f': return text.starts_with(header_keyword);
        case 's': return text.starts_with("sp_sc_flow_");
        default: return false;
        }
    }

    void statement_added(int level, std::string_view line) {
        level_state& state = levels[static_cast<std::size_t>(level)];
        bool after_opener = std::exchange(state.opened_nothing, false);
        before_else last = std::exchange(state.last, before_else::nothing);
        if (may_be_near_miss(line)) check_statement(state, after_opener, last);
    }

    [[gnu::noinline]] void check_statement(level_state& state, bool after_opener, before_else last) {
        std::size_t at = here();
        std::string_view text = text_of(at);
        if (text.starts_with("else")) {
            check_else_statement(state, last, at);
            return;
        }
        std::string_view core = trim_blanks(text);
        if ((core == "{" || core == "}") && core != text) {
            diagnostic& d = warn("brace-statement", at,
                                 "'" + std::string(core) + "' with a tab or spaces around it on its line is a statement, not " +
                                     (core == "}" ? "the end of the block" : "the start of a block"));
            explain_invisibles(d, at);
        } else if (core.size() > 1 && (core.front() == '}' || core.front() == '{')) {
            diagnostic& d = warn("brace-statement", at,
                                 "'" + std::string(1, core.front()) + "' with text after it on its line is a statement, not " +
                                     (core.front() == '}' ? "the end of the block" : "the start of a block"));
            if (core.starts_with("}") && trim_blanks(core.substr(1)).starts_with("else"))
                d.notes.push_back({text_range(at), "write '}', 'else' and '{' on three lines of their own"});
            explain_invisibles(d, at);
        } else if (text == "{" && !after_opener) {
            warn("stray-brace", at,
                 "'{' opens no block here: only the line right after a header, a conditional, an 'else' "
                 "or a loop opens one, so this line is a statement");
        } else if (text.starts_with("\t")) {
            state.opened_nothing = check_tab_indent(at, trim_blanks(text));
        } else if (text.starts_with(header_keyword)) {
            std::string block(open.back().name);
            diagnostic& d = warn("function-in-block", at, "a 'function' line inside block '" + block + "' is a statement");
            d.notes.push_back({text_range(open.back().at), "block '" + block + "', opened here, probably lacks its '}'"});
            state.opened_nothing = true;
        } else {
            state.opened_nothing = check_keyword_space(at, text);
        }
    }
    void control_added(int, std::string_view) {}

    void check_else_statement(level_state& state, before_else last, std::size_t at) {
        if (last == before_else::conditional && state.detached_by) {
            std::string by = state.detached_by_comment ? "comment" : "empty line";
            std::size_t detached_at = state.detached_by - 1;
            diagnostic& d = warn("detached-else", at,
                                 "this 'else' is cut off from its conditional by the " + by + " at line " +
                                     std::to_string(line_of(detached_at)) +
                                     ", so it is a statement, and so are the lines of its block");
            d.notes.push_back({text_range(detached_at), "this " + by + " ends the conditional"});
            state.opened_nothing = true;
        } else if (last == before_else::loop) {
            warn("else-after-loop", at,
                 "a loop takes no 'else': this line is a statement, and so are the lines of its block");
            state.opened_nothing = true;
        }
    }

    // True when the line looks like one that opens a block.
    bool check_tab_indent(std::size_t at, std::string_view rest) {
        for (std::string_view word : {conditional_keyword, loop_keyword, std::string_view("//"),
                                      std::string_view("else"), header_keyword}) {
            if (!rest.starts_with(trim_blanks(word))) continue;
            diagnostic& d = warn("tab-indent", at,
                                 "a tab before '" + std::string(trim_blanks(word)) +
                                     "' makes this line a statement: indent with spaces");
            explain_invisibles(d, at);
            return word != "//";
        }
        return false;
    }

    bool check_keyword_space(std::size_t at, std::string_view text) {
        for (std::string_view keyword : {conditional_keyword, loop_keyword}) {
            std::string_view word = keyword.substr(0, keyword.size() - 1);
            if (!text.starts_with(word)) continue;
            if (text.size() > word.size() && text[word.size()] != '\t' && text[word.size()] != '(') continue;
            location where = text_range(at);
            where.end_column = where.column + word.size();
            diagnostic& d = add(severity::warning, "keyword-space", where,
                                "'" + std::string(word) + "' needs a space after it: without one this line is a statement");
            explain_invisibles(d, at);
            return true;
        }
        return false;
    }

    [[gnu::noinline]] void else_read(int) {
        std::size_t at = here();
        std::string_view text = text_of(at);
        if (text == "else") return;
        location where = text_range(at);
        if (text[4] == ' ' || text[4] == '\t') {
            where.column += 5;
            warn_at("else-text", where,
                    "text after 'else' is ignored: '" + std::string(trim_blanks(text.substr(4))) + "' is thrown away");
        } else {
            warn_at("else-text", where,
                    "'" + std::string(text) + "' counts as 'else': only the first four characters of the line are read");
        }
    }
    void warn_at(std::string_view name, location where, std::string message) {
        add(severity::warning, name, where, std::move(message));
    }

    void conditional_ended(int level, bool had_else) {
        level_state& state = levels[static_cast<std::size_t>(level)];
        state.last = had_else ? before_else::nothing : before_else::conditional;
        state.detached_by = 0;
    }
    void loop_ended(int level) { levels[static_cast<std::size_t>(level)].last = before_else::loop; }

    // What the walk stopped at.
    void failed(const translation_failure& failure) {
        std::string message = failure.message;
        if (message.ends_with('\n')) message.pop_back();
        std::size_t at = here();
        if (message.empty()) {
            std::size_t last = line_of(source.data.size());
            std::size_t end = raw(lines.starts[last - 1]).size() + 1;
            std::string block(open.back().name);
            diagnostic& d = add(severity::error, "unterminated-block", {last, end, end + 1},
                                "End of input inside block '" + block + "': its '}' is missing");
            d.notes.push_back({text_range(open.back().at), "block '" + block + "' opens here"});
            explain_invisibles(d, open.back().at);
            return;
        }
        std::string_view name = message.starts_with("Unknown line:")      ? "unknown-line"
                                : message.starts_with("Expected '{'")      ? "expected-brace"
                                : message.starts_with("Invalid function") ? "invalid-function-name"
                                                                          : "nesting-too-deep";
        diagnostic& d = add(severity::error, name, text_range(at), message);
        if (name == "expected-brace") {
            d.notes.push_back({text_range(open.back().at),
                               "the block of '" + std::string(text_of(open.back().at)) +
                                   "' must begin on the next line"});
            if (is_skipped_line(text_of(at)))
                d.notes.push_back({text_range(at), "not even an empty line or a comment may stand before the '{'"});
        }
        explain_invisibles(d, at);
    }

    // Names that meet in the console: a function named like another's
    // nested block.
    void check_name_clashes() {
        std::sort(nested.begin(), nested.end(),
                  [](const nested_block& a, const nested_block& b) { return a.hash < b.hash; });
        for (const auto& [name, at] : headers) {
            if (functions.at(name) != at) continue;  // a duplicate is reported as such
            std::uint64_t hash = fnv_continue(fnv_basis, name);
            auto clash = std::lower_bound(nested.begin(), nested.end(), hash,
                                          [](const nested_block& a, std::uint64_t h) { return a.hash < h; });
            if (clash == nested.end() || clash->hash != hash) continue;
            const std::string& owner = headers[clash->function].first;
            if (!name.starts_with(owner + "_")) continue;
            diagnostic& d = warn("name-clash", at,
                                 "function '" + name + "' has the name of a nested block of '" + owner +
                                     "': one replaces the other in the console");
            d.notes.push_back({text_range(clash->at), "the nested block '" + name + "' opens here"});
        }
    }

    void check_zero_bytes() {
        std::size_t end = std::min(source.position, source.data.size());
        std::size_t reported = 0;
        for (std::size_t at = 0;; ++at) {
            const void* zero = std::memchr(source.data.data() + at, '\0', end - at);
            if (!zero) break;
            at = static_cast<std::size_t>(static_cast<const char*>(zero) - source.data.data());
            std::size_t line = line_of(at);
            if (line == reported) continue;
            reported = line;
            std::size_t column = at - lines.starts[line - 1] + 1;
            add(severity::warning, "zero-byte", {line, column, column + 1},
                "a zero byte cuts this line: the translator drops the rest of it");
        }
    }
};

}  // namespace

check_result check_source(source_stream source) {
    check_result result;
    source_walk walk{source, {}};
    source_checker checker{source, walk, result.diagnostics};
    try {
        walk_source(walk, checker);
    } catch (const translation_failure& failure) {
        checker.failed(failure);
    }
    checker.check_name_clashes();
    checker.check_zero_bytes();
    std::stable_sort(result.diagnostics.begin(), result.diagnostics.end(),
                     [](const diagnostic& a, const diagnostic& b) {
                         return a.where.line != b.where.line ? a.where.line < b.where.line
                                                             : a.where.column < b.where.column;
                     });
    result.data = std::move(source.data);
    return result;
}

check_result check_file(const std::string& path) {
    source_stream source;
    try {
        source = load_source(path);
    } catch (const translation_failure& failure) {
        std::string message = failure.message;
        if (message.ends_with('\n')) message.pop_back();
        check_result result;
        result.diagnostics.push_back({severity::error, "read-error", {0, 0, 0}, message, {}});
        return result;
    }
    return check_source(std::move(source));
}
