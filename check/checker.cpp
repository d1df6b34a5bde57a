#include "check/checker.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>

#include "check/directives.h"
#include "check/levels.h"
#include "check/line_checks.h"
#include "check/calls.h"
#include "check/file_checks.h"
#include "check/fixes.h"
#include "check/name_clashes.h"
#include "check/name_collector.h"
#include "check/quotes.h"
#include "check/invisibles.h"
#include "check/source_text.h"
#include "check/spelling.h"
#include "check/statement_checks.h"
#include "platform/platform.h"
#include "syntax/block_walk.h"

namespace {

// The walk's visitor: it moves the levels' states (check/levels.h), hands
// each statement that may be a near miss to the table of statement checks
// (check/statement_checks.h) and every other to the collection of names
// (check/name_collector.h), and checks headers, control lines and skipped
// lines where the walk meets them.
struct source_checker : walk_visitor {
    const source_stream& source;
    source_text text;
    diagnostic_list& found;
    name_collector names{source.bytes()};
    std::vector<open_block> open{};
    std::vector<level_state> levels{};
    std::vector<warning_directive> directives{};
    bool before_first_function = true;
    std::size_t walked = static_cast<std::size_t>(-1);  // where the walk stopped at a failure
    std::string function_name{};                        // the open function's, which outlives a failure's unwinding
    // Where the last function's "}" stands, until the next header: an
    // indented line refused after it was probably meant inside.
    std::size_t function_closed_at = byte_range::nowhere;
    // The last line of the function that looked like one opening a block
    // and was reported as a statement: the '}' of the block meant there
    // closes the function instead.
    std::size_t unopened_at = byte_range::nowhere;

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
            d.fix(trim_function_name(text, at, from, raw_name));
        }
        // The escaped name is longer exactly when the name holds '"', '$' or '%'.
        if (name.size() != raw_name.size()) check_escaped_name(text, found, at, raw_name, name);
        add_header(names, text, found, at, std::string(name), raw_name);
        function_name = name;
        before_first_function = false;
        function_closed_at = byte_range::nowhere;
        unopened_at = byte_range::nowhere;
    }

    // Blocks. The hooks that the walk calls at every level of its recursion
    // stay small; what they rarely need to do stands apart, so that a deep
    // nesting's stack holds little per level.
    [[gnu::noinline]] void block_opened(std::string_view name, int level, std::string_view opener) {
        std::size_t at = here();
        std::size_t depth = static_cast<std::size_t>(level);
        open.push_back({level == 0 ? std::string_view(function_name) : name, at});
        enter_level(levels, depth);
        add_block(names, depth, name, level == 0 ? std::string_view() : open[depth - 1].name, at);
        if (level == 0) return;
        nested_block_opened(levels[depth - 1], at);
        for (std::string_view keyword : {conditional_keyword, loop_keyword}) {
            if (!opener.starts_with(keyword)) continue;
            if (is_blank(opener.substr(keyword.size()))) {
                report<diag::empty_condition>(found, text.text_range(at), spaceless(keyword));
                continue;
            }
            if (opener.find(comment_mark) != std::string_view::npos)
                check_control_comment(text, found, at, spaceless(keyword));
            if (opener.find('"') != std::string_view::npos) check_condition_quotes(text, found, at, keyword);
        }
    }

    void block_closed(std::string_view, int level) {
        if (level == 0) function_closed_at = here();
        open.pop_back();
    }

    // A comment may be a directive; most skipped lines are not, and cost a
    // look at their first bytes.
    void read_if_directive(std::size_t at, bool whole_file) {
        std::string_view line = text.text_of(at);
        if (line.size() > 3 && line[2] == ' ' && line[3] == 'b' && line.starts_with(directive_mark))
            read_directive(text, found, at, whole_file, directives);
    }

    void top_line_skipped() { read_if_directive(here(), before_first_function); }

    [[gnu::noinline]] void line_skipped(int level) {
        std::size_t at = here();
        read_if_directive(at, false);
        level_state& state = levels[static_cast<std::size_t>(level)];
        if (would_detach(state)) detach(state, at, !text.text_of(at).empty());
    }

    void statement_added(int level, std::string_view line) {
        level_state& state = levels[static_cast<std::size_t>(level)];
        bool after_opener = std::exchange(state.opened_nothing, false);
        before_else last = std::exchange(state.last, before_else::nothing);
        if (may_continue(line)) [[unlikely]]
            check_statement_end(state, last, after_opener, level);
        if (const statement_check* check = statement_check_of(line)) {
            if (check_near_miss(*check, state, after_opener, last, level)) return;
            // Nothing was the matter: an ordinary statement after all, whose
            // names count, past a tab or a lookalike of a space before them
            // ("escape_menu", "\tready_up()").
            line = line.substr(skip_blanks_and_lookalikes(line, 0));
            if (line.empty()) return;
        }
        add_statement(names, line, level);
    }

    // The line starts of the statements a check reported: read as meant
    // otherwise, they name no function.
    std::vector<std::size_t> claimed{};

    // Whether the line at `at` is one the walk took for a call with
    // words: no call with sp_sc_exec_cvar, nor a statement a check reported.
    bool may_call(std::size_t at, std::string_view line) const {
        return !line.starts_with(exec_command) && !std::binary_search(claimed.begin(), claimed.end(), at);
    }

    [[gnu::noinline, gnu::cold]] void check_statement_end(level_state& state, before_else last, bool after_opener,
                                                          int level) {
        statement_line statement = statement_here(state, last, after_opener, false, level);
        check_line_continuation(statement);
    }

    statement_line statement_here(level_state& state, before_else last, bool after_opener, bool after_lone_else,
                                  int level) {
        std::size_t at = here();
        return {text, found, at, text.text_of(at), state, last, after_opener, after_lone_else, open.back(), level};
    }

    // Whether the check reported the line.
    [[gnu::noinline, gnu::cold]] bool check_near_miss(const statement_check& check, level_state& state,
                                                      bool after_opener, before_else last, int level) {
        std::size_t reported = found.kept.size() + found.more;
        statement_line statement =
            statement_here(state, last, after_opener, std::exchange(state.after_lone_else, false), level);
        std::size_t at = statement.at;
        state.opened_nothing = check.check(statement);
        if (found.kept.size() + found.more == reported) return false;
        // A line that only looked like an opener, or a '{' that opened
        // nothing: the '}' of the block meant there closes the one around.
        bool stray = !found.kept.empty() && found.kept.back().id == diag::stray_brace;
        if (state.opened_nothing || stray) unopened_at = at;
        claimed.push_back(at);
        return true;
    }

    [[gnu::noinline]] void else_read(int) { check_else_text(text, found, here()); }

    void conditional_ended(int level, bool had_else) {
        conditional_closed(levels[static_cast<std::size_t>(level)], had_else);
    }
    void loop_ended(int level) { loop_closed(levels[static_cast<std::size_t>(level)]); }

    // The function closed before a line meant inside it. Deleting the '}'
    // is the repair only where nothing else explains it: where a line meant
    // to open a block is a statement, that line is the mistake, and deleting
    // the '}' would make the script run with another meaning.
    [[gnu::cold]] void explain_early_close(diagnostic_builder& d) {
        const std::string& function = names.names.headers.back().name;
        if (unopened_at == byte_range::nowhere || unopened_at > function_closed_at)
            d.note<diag::note_closed_early>(text.text_range(function_closed_at), function);
        else
            d.note<diag::note_closed_unopened>(text.text_range(function_closed_at), function,
                                               text.line_of(unopened_at));
    }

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
        if (std::string_view written = text.text_of(at);
            failure.subject != written && std::string_view(failure.subject).find('%') != std::string_view::npos)
            d.note<diag::note_as_written>(text.text_range(at), written);
        if (failure.id == diag::expected_brace) {
            d.note<diag::note_expected_brace_opener>(text.text_range(open.back().at), text.text_of(open.back().at));
            if (is_skipped_line(text.text_of(at))) d.note<diag::note_expected_brace_skipped>(text.text_range(at));
        }
        std::string_view raw = text.raw(at);
        if (failure.id == diag::unknown_line && function_closed_at != byte_range::nowhere && !raw.empty() &&
            (raw.front() == ' ' || raw.front() == '\t') && trim_blanks(raw) != close_brace)
            explain_early_close(d);
        if (std::string_view keyword = miscased_keyword(text.text_of(at)); !keyword.empty()) {
            std::string_view written = text.text_of(at).substr(0, spaceless(keyword).size());
            d.note<diag::note_keyword_case>(text.text_range(at), written, spaceless(keyword));
        } else if (failure.id == diag::unknown_line || failure.id == diag::expected_brace) {
            // "fucntion menu" at the top level, "sp_sc_flow_iff x" where a
            // block must begin: the word, not only the line, is the mistake.
            std::string_view word = first_word(text.text_of(at));
            std::string_view meant = keyword_meant(word, false, failure.id == diag::unknown_line);
            std::size_t from = text.text_start(at);
            if (!meant.empty()) d.note<diag::note_did_you_mean>({from, from + word.size()}, word, meant);
        }
        explain_invisibles(text, d, at);
        if (int order = utf16_order(text.data)) d.note<diag::note_utf16>({0, 2}, order == 2);
    }
};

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
    block_names& names = checker.names.names;
    auto may_call = [&](std::size_t at, std::string_view line) { return checker.may_call(at, line); };
    if (checker.names.called_before_defined) {
        names.argued.clear();
        find_argued_calls(source.bytes(), 0, std::min(checker.walked, source.bytes().size()), may_call,
                          functions_of(names), names, names.argued);
    }
    check_name_clashes(names, checker.text, found);
    check_bare_calls(names, checker.text, found);
    check_endless_calls(checker.names.self_calls, names, checker.text, found);
    check_unknown_calls(names, checker.text, found);
    if (!path.empty()) check_file_name_lengths(names, path, checker.text, found);
    // In UTF-16 every other byte is zero: where the translator fails, the
    // note on its error says why; where it reads the file as empty lines,
    // the first zero byte's warning does.
    int utf16 = utf16_order(source.bytes());
    if (!utf16 || checker.walked == static_cast<std::size_t>(-1)) {
        std::size_t reported = result.diagnostics.size();
        check_zero_bytes(checker.text, 0, std::min(source.position, source.bytes().size()), found);
        if (utf16 && result.diagnostics.size() > reported)
            result.diagnostics[reported].notes.push_back({{0, 2}, format_message<diag::note_utf16>(utf16 == 2)});
    }
    check_typographic_quotes(checker.text, 0, std::min(checker.walked, source.bytes().size()), found);
    result.more = found.more;
    std::size_t found_here = result.diagnostics.size();
    apply_directives(checker.directives, source.bytes(), result.diagnostics);
    result.silenced = found_here - result.diagnostics.size();
    sort_by_place(result.diagnostics);
    if (source.borrows)
        result.data = source.bytes();
    else
        result.data = std::move(source.data);
    result.names = std::move(names);
    result.directives = std::move(checker.directives);
    result.lines = std::move(checker.text.lines);
    return result;
}

std::optional<check_result> check_function(std::string_view data, std::size_t start, std::size_t end, line_index lines,
                                           const function_finder& functions) {
    check_result result;
    diagnostic_list found{result.diagnostics};
    source_stream source = source_borrowing(data.substr(0, end));
    source.position = start;
    source_walk walk{source, {}};
    source_checker checker{{}, source, {data, std::move(lines)}, found};
    try {
        walk_source(walk, checker);
    } catch (const translation_failure&) {
        return std::nullopt;
    }
    block_names& names = checker.names.names;
    auto may_call = [&](std::size_t at, std::string_view line) { return checker.may_call(at, line); };
    names.argued.clear();
    find_argued_calls(data, start, end, may_call, functions, names, names.argued);
    check_endless_calls(checker.names.self_calls, names, checker.text, found);
    check_zero_bytes(checker.text, start, end, found);
    check_typographic_quotes(checker.text, start, end, found);
    result.names = std::move(names);
    result.directives = std::move(checker.directives);
    result.lines = std::move(checker.text.lines);
    return result;
}

check_result unreadable(const std::string& path, const std::string& reason) {
    check_result result;
    diagnostic_list found{result.diagnostics};
    diagnostic_builder d = report<diag::read_error>(found, {}, path);
    if (!reason.empty()) d.note<diag::note_read_reason>({}, reason);
    return result;
}

check_result check_file(const std::string& path) {
    platform::loaded_file file;
    if (!platform::load_file(path, false, end_of_input, file)) return unreadable(path, file.reason);
    check_result result = check_source(source_owning(std::move(file.data)), static_cast<std::size_t>(-1), path);
    result.identity = file.identity;
    return result;
}
