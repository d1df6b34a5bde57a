#include "check/checker.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "check/directives.h"
#include "check/fixes.h"
#include "check/line_checks.h"
#include "check/name_clashes.h"
#include "check/source_text.h"
#include "check/spelling.h"
#include "platform/platform.h"
#include "syntax/block_walk.h"

namespace {

// What came last at a level, for an "else" line that follows it.
enum class before_else { nothing, conditional, loop };

struct level_state {
    before_else last = before_else::nothing;
    std::size_t opener_at = 0;    // where the control line of the last nested block opened here starts
    std::size_t detached_by = 0;  // the empty line or comment after a conditional's block
    bool detached_by_comment = false;
    bool opened_nothing = false;   // the line before was a keyword or "else" read as a statement
    bool after_lone_else = false;  // the line before was an "else" that no block's '}' came before
};

struct open_block {
    std::string_view name;  // stands in the walk's buffers while the block is open
    std::size_t at;         // where the header, control or "else" line that opens it starts
};

struct source_checker : walk_visitor {
    const source_stream& source;
    source_text text;
    diagnostic_list& found;
    std::vector<open_block> open{};
    std::vector<level_state> levels{};
    std::vector<std::uint64_t> level_hashes{};                 // of each open block's name
    std::unordered_map<std::string, std::size_t> functions{};  // where each name's first header starts
    std::unordered_map<std::string, std::size_t> folded{};     // names with capitals, in lower case: their header
    block_names names{};
    // The functions so far, for the first words of statements with words
    // after them, and those words' first bytes and lengths: a function
    // whose name has those of a word before it may be called so before
    // its definition, which a second walk finds.
    word_shapes defined{};
    word_shapes first_words{};
    bool called_before_defined = false;
    std::string escaped_word{};
    std::size_t walked = static_cast<std::size_t>(-1);  // where the walk stopped at a failure
    std::string function_name{};                        // the open function's, which outlives a failure's unwinding

    std::size_t here() const { return current_line_start(source); }

    // Top level. Names come from the walk escaped, as the console sees them.
    void function_started(std::string_view header, std::string_view name) {
        std::size_t at = here();
        std::string_view raw_name = function_name_of(header);
        if (name.empty() || name.find_first_of(" \t") != std::string_view::npos) {
            std::size_t from = text.text_start(at) + header_keyword.size();
            diagnostic_builder d = report<diag::function_name>(
                found, {from, from + std::max<std::size_t>(raw_name.size(), 1)}, !name.empty(), name);
            explain_invisibles(text, d, at);
        }
        // The escaped name is longer exactly when the name holds '"', '$' or '%'.
        if (name.size() != raw_name.size()) check_escaped_name(text, found, at, raw_name, name);
        std::string key(name);
        auto [first, is_new] = functions.emplace(key, at);
        if (!is_new) {
            report<diag::duplicate_function>(found, text.text_range(at), key)
                .note<diag::note_first_function>(text.text_range(first->second), key);
        } else {
            check_letter_case(at, key);
        }
        names.headers.push_back({std::move(key), std::string(raw_name), at, is_new});
        if (is_new) define(raw_name);
        function_name = name;
        before_first_function = false;
        function_closed_at = byte_range::nowhere;
    }

    void define(std::string_view raw_name) {
        if (raw_name.empty()) return;
        defined.add(raw_name);
        called_before_defined = called_before_defined || first_words.may_hold(raw_name);
    }

    // Function files whose names differ only in case are one file where
    // the file system ignores case. Only a name with a capital can clash so
    // with another: it is looked up in lower case, and kept by its lower
    // case for the names after it, so that a script without capitals in its
    // names costs nothing here.
    [[gnu::cold]] void check_letter_case(std::size_t at, const std::string& name) {
        bool may_have_capitals = std::any_of(name.begin(), name.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
        });
        if (!may_have_capitals && folded.empty()) return;
        std::string lower = folded_case(name);
        bool capitals = lower != name;
        std::string other_name;
        std::size_t other_at = 0;
        if (auto kept = folded.find(lower); kept != folded.end()) {
            other_name = names.headers[kept->second].name;
            other_at = names.headers[kept->second].at;
        } else if (auto exact = functions.find(lower); capitals && exact != functions.end()) {
            other_name = lower;
            other_at = exact->second;
        } else {
            if (capitals) folded.emplace(std::move(lower), names.headers.size());
            return;
        }
        report<diag::case_clash>(found, text.text_range(at), name, other_name)
            .note<diag::note_function_defined>(text.text_range(other_at), other_name);
    }

    // Blocks. The hooks that the walk calls at every level of its recursion
    // stay small; what they rarely need to do stands apart, so that a deep
    // nesting's stack holds little per level.
    [[gnu::noinline]] void block_opened(std::string_view name, int level, std::string_view opener) {
        std::size_t at = here();
        open.push_back({level == 0 ? std::string_view(function_name) : name, at});
        std::size_t depth = static_cast<std::size_t>(level);
        if (levels.size() <= depth) {
            levels.resize(depth + 1);
            level_hashes.resize(depth + 1);
        }
        levels[depth] = {};
        if (level == 0) {
            level_hashes[0] = name_hash(name);
            return;
        }
        // A nested block's name is its parent's and a suffix.
        level_hashes[depth] = name_hash(name.substr(open[depth - 1].name.size()), level_hashes[depth - 1]);
        names.nested.push_back({level_hashes[depth], at, names.headers.size() - 1});
        levels[depth - 1].last = before_else::nothing;
        levels[depth - 1].opener_at = at;
        for (std::string_view keyword : {conditional_keyword, loop_keyword}) {
            if (!opener.starts_with(keyword)) continue;
            if (is_blank(opener.substr(keyword.size())))
                report<diag::empty_condition>(found, text.text_range(at), bare(keyword));
            else if (opener.find(comment_mark) != std::string_view::npos)
                check_control_comment(text, found, at, bare(keyword));
        }
    }

    // Where the last function's "}" stands, until the next header: an
    // indented line refused after it was probably meant inside.
    std::size_t function_closed_at = byte_range::nowhere;

    void block_closed(std::string_view, int level) {
        if (level == 0) function_closed_at = here();
        open.pop_back();
    }

    std::vector<warning_directive> directives{};
    bool before_first_function = true;

    // A comment may be a directive; most skipped lines are not, and cost a
    // look at their first bytes.
    void read_if_directive(std::size_t at, bool whole_file) {
        std::string_view line = text.text_of(at);
        if (line.size() > 3 && line[2] == ' ' && line[3] == 'b' && line.starts_with(directive_mark))
            read_directive(text, found, at, whole_file, directives);
    }

    void top_line_skipped() { read_if_directive(here(), before_first_function); }

    [[gnu::noinline]] void line_skipped(int level) {
        read_if_directive(here(), false);
        level_state& state = levels[static_cast<std::size_t>(level)];
        if (state.last != before_else::conditional || state.detached_by) return;
        state.detached_by = here() + 1;  // 0 stands for none
        state.detached_by_comment = !text.text_of(state.detached_by - 1).empty();
    }

    // Most statements begin with none of the characters a near miss begins
    // with; they cost a test of their first byte.
    static bool may_be_near_miss(std::string_view line) {
        switch (line.empty() ? '\0' : line.front()) {
        case '{':
        case '}':
        case '\t': return true;
        case 'e': return line.starts_with(else_keyword) || (line.size() >= 3 && (line[1] == 's' || line[1] == 'l'));
        case 'f': return line.starts_with(header_keyword);
        case 's': return line.starts_with(common_prefix(conditional_keyword, loop_keyword));
        case 'E':
        case 'F':
        case 'S': return !miscased_keyword(line).empty();
        case '\xC2':
        case '\xE2':
        case '\xE3':
        case '\xEF': return lookalike_at(line, 0).size != 0;
        case '#':
        case ';': return true;
        case '/': return line.starts_with("/*");
        default: return false;
        }
    }

    static constexpr std::string_view common_prefix(std::string_view a, std::string_view b) {
        std::size_t n = 0;
        while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
        return a.substr(0, n);
    }

    void statement_added(int level, std::string_view line) {
        level_state& state = levels[static_cast<std::size_t>(level)];
        bool after_opener = std::exchange(state.opened_nothing, false);
        before_else last = std::exchange(state.last, before_else::nothing);
        if (may_be_near_miss(line)) {
            check_statement(state, after_opener, last, level);
            return;
        }
        std::size_t blank = first_blank(line);
        if (blank == std::string_view::npos) {
            add_word(line);
        } else if (line.front() == 's' && line.starts_with(call_command)) {
            add_call(line);
        } else {
            first_word_seen(line.substr(0, blank));
        }
    }

    // The first word of a statement with words after it, which may name a
    // function defined before or after it.
    void first_word_seen(std::string_view word) {
        first_words.add(word);
        if (defined.may_hold(word)) add_if_argued(word);
    }

    // "sp_sc_exec_cvar NAME", one name and nothing after it.
    static constexpr std::string_view call_command = "sp_sc_exec_cvar ";

    [[gnu::noinline]] void add_call(std::string_view line) {
        std::string_view name = line.substr(call_command.size());
        if (name.ends_with('\r')) name.remove_suffix(1);
        if (first_blank(name) != std::string_view::npos || name.empty() || name.size() > UINT32_MAX) return;
        names.calls.push_back(word_at(name, name.size()));
    }

    [[gnu::noinline]] void add_word(std::string_view line) {
        std::size_t size = line.size() - (line.ends_with('\r') ? 1 : 0);
        if (size != 0 && size <= UINT32_MAX) names.words.push_back(word_at(line, size));
    }

    // "greet team", where a function named "greet" came before. Functions
    // are kept by their escaped names, as the console sees them.
    [[gnu::noinline]] void add_if_argued(std::string_view word) {
        if (word.size() > UINT32_MAX) return;
        escaped_word.clear();
        escape_text(word, escaped_word);
        if (functions.contains(escaped_word)) names.argued.push_back(word_at(word, word.size()));
    }

    // A word longer than any function name can be is no call of one, and
    // is not kept.
    bare_word word_at(std::string_view word, std::size_t size) const {
        return {static_cast<std::size_t>(word.data() - source.bytes().data()), static_cast<std::uint32_t>(size),
                static_cast<std::uint32_t>(names.headers.size() - 1)};
    }

    [[gnu::noinline, gnu::cold]] void check_statement(level_state& state, bool after_opener, before_else last,
                                                      int level) {
        std::size_t at = here();
        std::string_view line = text.text_of(at);
        bool after_lone_else = std::exchange(state.after_lone_else, false);
        if (line.starts_with(else_keyword)) {
            check_else_statement(state, last, at);
            state.after_lone_else = last == before_else::nothing;
        } else if (std::string_view core = trim_blanks(line); is_brace_with_more(core, line)) {
            check_brace_statement(text, found, at, core);
        } else if (line == open_brace && !after_opener) {
            diagnostic_builder d = report<diag::stray_brace>(found, text.text_range(at));
            // "else" and "{" inside a conditional's block: its "}" was left
            // out before the "else", and the braces still balance.
            std::string_view opener = text.text_of(open.back().at);
            if (after_lone_else && level > 0 && opener.starts_with(conditional_keyword))
                d.note<diag::note_conditional_unclosed>(text.text_range(open.back().at), opener);
        } else if (line.starts_with('\t')) {
            state.opened_nothing = check_tab_indent(text, found, at, core, last == before_else::conditional);
        } else if (std::string_view keyword = miscased_keyword(line); !keyword.empty()) {
            check_keyword_case(text, found, at, keyword);
            state.opened_nothing = true;
        } else if (lookalike_at(line, 0).size) {
            state.opened_nothing = check_lookalike_indent(text, found, at, line);
        } else if (line.starts_with(header_keyword)) {
            std::string_view block = open.back().name;
            report<diag::function_in_block>(found, text.text_range(at), block)
                .note<diag::note_block_lacks_close>(text.text_range(open.back().at), block);
            state.opened_nothing = true;
        } else if (is_foreign_comment(line)) {
            check_foreign_comment(text, found, at, line);
        } else {
            state.opened_nothing = check_keyword_space(text, found, at, line) ||
                                   check_keyword_typo(text, found, at, line, last == before_else::conditional);
        }
    }

    [[gnu::cold]] void check_else_statement(level_state& state, before_else last, std::size_t at) {
        if (last == before_else::conditional && state.detached_by) {
            std::size_t detached_at = state.detached_by - 1;
            report<diag::detached_else>(found, text.text_range(at), state.detached_by_comment,
                                        text.line_of(detached_at))
                .note<diag::note_detached_by>(text.text_range(detached_at), state.detached_by_comment)
                .fix(attach_else(text, detached_at, state.opener_at));
            state.opened_nothing = true;
        } else if (last == before_else::loop) {
            report<diag::else_after_loop>(found, text.text_range(at));
            state.opened_nothing = true;
        }
    }

    [[gnu::noinline]] void else_read(int) { check_else_text(text, found, here()); }

    void conditional_ended(int level, bool had_else) {
        level_state& state = levels[static_cast<std::size_t>(level)];
        state.last = had_else ? before_else::nothing : before_else::conditional;
        state.detached_by = 0;
    }
    void loop_ended(int level) { levels[static_cast<std::size_t>(level)].last = before_else::loop; }

    // What the walk stopped at: the failure says where.
    [[gnu::cold]] void failed(const translation_failure& failure) {
        walked = failure.id == diag::unterminated_block ? walked : failure.at;
        if (failure.id == diag::unterminated_block) {
            std::size_t last = text.line_of(source.bytes().size());
            std::size_t start = text.lines.starts[last - 1];
            std::size_t end = start + text.raw(start).size();
            std::string_view block = open.back().name;
            diagnostic_builder d = report<diag::unterminated_block>(found, {end, end + 1}, block);
            d.note<diag::note_block_opens>(text.text_range(open.back().at), block);
            explain_invisibles(text, d, open.back().at);
            return;
        }
        std::size_t at = failure.at;
        diagnostic_builder d = report_failure(found, failure, text.text_range(at));
        if (failure.id == diag::expected_brace) {
            d.note<diag::note_expected_brace_opener>(text.text_range(open.back().at), text.text_of(open.back().at));
            if (is_skipped_line(text.text_of(at))) d.note<diag::note_expected_brace_skipped>(text.text_range(at));
        }
        std::string_view raw = text.raw(at);
        if (failure.id == diag::unknown_line && function_closed_at != byte_range::nowhere && !raw.empty() &&
            (raw.front() == ' ' || raw.front() == '\t') && trim_blanks(raw) != close_brace)
            d.note<diag::note_closed_early>(text.text_range(function_closed_at), names.headers.back().name);
        if (std::string_view keyword = miscased_keyword(text.text_of(at)); !keyword.empty()) {
            std::string_view written = text.text_of(at).substr(0, bare(keyword).size());
            d.note<diag::note_keyword_case>(text.text_range(at), written, bare(keyword));
        } else if (failure.id == diag::unknown_line || failure.id == diag::expected_brace) {
            // "fucntion menu" at the top level, "sp_sc_flow_iff x" where a
            // block must begin: the word, not only the line, is the mistake.
            std::string_view word = first_word(text.text_of(at));
            std::string_view meant = keyword_meant(word, false, failure.id == diag::unknown_line);
            std::size_t from = text.text_start(at);
            if (!meant.empty()) d.note<diag::note_did_you_mean>({from, from + word.size()}, word, meant);
        }
        explain_invisibles(text, d, at);
    }
};

// A line that the walk would have taken for a call with words.
bool may_call_with_words(std::string_view line) {
    return !source_checker::may_be_near_miss(line) && !line.starts_with(source_checker::call_command);
}

}  // namespace

check_result check_source(source_stream source, std::size_t limit, std::string_view path) {
    check_result result;
    diagnostic_list found{result.diagnostics, limit};
    source_walk walk{source, {}};
    source_checker checker{{}, source, {source.bytes()}, found};
    try {
        walk_source(walk, checker);
    } catch (const translation_failure& failure) {
        checker.failed(failure);
    }
    if (checker.called_before_defined)
        find_argued_calls(source.bytes(), std::min(checker.walked, source.bytes().size()), may_call_with_words,
                          checker.names);
    check_name_clashes(checker.names, checker.text, found);
    check_bare_calls(checker.names, checker.text, found);
    check_unknown_calls(checker.names, checker.text, found);
    if (!path.empty()) check_file_name_lengths(checker.names, path, checker.text, found);
    check_zero_bytes(checker.text, std::min(source.position, source.bytes().size()), found);
    result.more = found.more;
    apply_directives(checker.directives, source.bytes(), result.diagnostics);
    sort_by_place(result.diagnostics);
    if (source.borrows)
        result.data = source.bytes();
    else
        result.data = std::move(source.data);
    result.names = std::move(checker.names);
    result.directives = std::move(checker.directives);
    return result;
}

check_result unreadable(const std::string& path) {
    check_result result;
    diagnostic_list found{result.diagnostics};
    report<diag::read_error>(found, {}, path);
    return result;
}

check_result check_file(const std::string& path) {
    platform::loaded_file file;
    if (!platform::load_file(path, false, end_of_input, file)) return unreadable(path);
    return check_source(source_owning(std::move(file.data)), static_cast<std::size_t>(-1), path);
}
