#include "check/line_checks.h"

#include <string>

#include "check/fixes.h"
#include "check/spelling.h"
#include "syntax/keywords.h"

void check_escaped_name(source_text& text, diagnostic_list& found, std::size_t at, std::string_view raw_name,
                        std::string_view name) {
    std::size_t special = raw_name.find_first_of("\"$%");
    if (special == std::string_view::npos) return;  // shorter for a zero byte, not longer
    std::size_t from = text.text_start(at) + header_keyword.size();
    byte_range where{from, from + raw_name.size()};
    report<diag::escaped_name>(found, where, raw_name, raw_name.substr(special, 1), name)
        .fix(unquote_name(text, where));
}

// "//" between blanks (or at the end) and outside quotes, double or single,
// is surely meant as a comment; a condition "a//b", "http://..." or
// "$u == //cdn.example.com/x" is left alone.
void check_control_comment(source_text& text, diagnostic_list& found, std::size_t at, std::string_view keyword) {
    std::string_view line = text.text_of(at);
    auto is_blank_at = [&](std::size_t i) { return i >= line.size() || line[i] == ' ' || line[i] == '\t'; };
    char quote = 0;
    for (std::size_t i = keyword.size(); i + 1 < line.size(); ++i) {
        if (line[i] == '"' || line[i] == '\'') quote = quote == 0 ? line[i] : quote == line[i] ? 0 : quote;
        if (quote || line[i] != '/' || line[i + 1] != '/' || !is_blank_at(i - 1) || !is_blank_at(i + 2)) continue;
        std::size_t mark = text.text_start(at) + i;
        std::string_view comment = trim_blanks(line.substr(i));
        report<diag::control_comment>(found, {mark, mark + comment.size()}, keyword, comment)
            .fix(move_comment(text, at, mark));
        return;
    }
}

// What follows "else" is thrown away: that is no mistake where it is only
// blanks or a comment, which the writer means to throw away, but is one
// where it looks like code ("else {", "else sp_sc_flow_if x") or makes a
// longer word ("elsewhere").
void check_else_text(source_text& text, diagnostic_list& found, std::size_t at) {
    std::string_view line = text.text_of(at);
    if (line == else_keyword) return;
    bool separated = line[else_keyword.size()] == ' ' || line[else_keyword.size()] == '\t';
    std::string_view rest = trim_blanks(line.substr(else_keyword.size()));
    if (separated && (rest.empty() || rest.starts_with(comment_mark))) return;
    byte_range where = text.text_range(at);
    if (separated) where.from += else_keyword.size() + 1;
    report<diag::else_text>(found, where, !separated, separated ? trim_blanks(line.substr(else_keyword.size())) : line);
}

// A brace with blanks around it, or with text after it.
bool is_brace_with_more(std::string_view core, std::string_view line) {
    if ((core == open_brace || core == close_brace) && core != line) return true;
    return core.size() > 1 && (core.front() == '}' || core.front() == '{');
}

void check_brace_statement(source_text& text, diagnostic_list& found, std::size_t at, std::string_view core) {
    bool alone = core.size() == 1;
    bool closing = core.front() == '}';
    diagnostic_builder d =
        report<diag::brace_statement>(found, text.text_range(at), core.substr(0, 1), !alone, closing);
    if (!alone && closing && trim_blanks(core.substr(1)).starts_with(else_keyword))
        d.note<diag::note_split_else>(text.text_range(at));
    explain_invisibles(text, d, at);
    d.fix(split_brace_line(text, at));
}

// Only where the tab alone keeps the line from being a keyword line: a
// conditional or loop with its space, a comment, or an 'else' right after
// a conditional's block. A line that merely begins with a keyword's letters
// ("sp_sc_flow_while_max 3") is a statement with or without the tab.
bool check_tab_indent(source_text& text, diagnostic_list& found, std::size_t at, std::string_view rest,
                      bool after_conditional) {
    std::string_view word;
    for (std::string_view keyword : {conditional_keyword, loop_keyword})
        if (rest.starts_with(keyword)) word = bare(keyword);
    if (rest.starts_with(comment_mark)) word = comment_mark;
    if (after_conditional && rest.starts_with(else_keyword)) word = else_keyword;
    if (word.empty()) return false;
    diagnostic_builder d = report<diag::tab_indent>(found, text.text_range(at), word);
    explain_invisibles(text, d, at);
    d.fix(indent_with_spaces(text, at));
    return word != comment_mark;
}

// A lookalike of a space before what would open a block or be skipped.
bool check_lookalike_indent(source_text& text, diagnostic_list& found, std::size_t at, std::string_view line) {
    std::string_view rest = line.substr(skip_blanks_and_lookalikes(line, 0));
    for (std::string_view word :
         {conditional_keyword, loop_keyword, comment_mark, else_keyword, header_keyword, open_brace, close_brace}) {
        if (!rest.starts_with(bare(word))) continue;
        space_lookalike l = lookalike_at(line, 0);
        std::size_t from = text.text_start(at);
        report<diag::space_lookalike>(found, {from, from + l.size}, l.name, code_point_digits(l.code), bare(word))
            .fix(remove_lookalike_space(text, at));
        return word != comment_mark && word != close_brace;
    }
    return false;
}

bool check_keyword_space(source_text& text, diagnostic_list& found, std::size_t at, std::string_view line) {
    for (std::string_view keyword : {conditional_keyword, loop_keyword}) {
        std::string_view word = bare(keyword);
        if (!line.starts_with(word)) continue;
        space_lookalike after = lookalike_at(line, word.size());
        bool tab = line.size() > word.size() && line[word.size()] == '\t';
        if (line.size() > word.size() && !tab && line[word.size()] != '(' && !after.size) continue;
        std::size_t from = text.text_start(at), end = from + word.size();
        diagnostic_builder d = report<diag::keyword_space>(found, {from, end}, word);
        if (tab) d.note<diag::note_tab_after_keyword>({end, end + 1}, word);
        explain_invisibles(text, d, at);
        d.fix(add_keyword_space(text, at));
        return true;
    }
    return false;
}

void check_keyword_case(source_text& text, diagnostic_list& found, std::size_t at, std::string_view keyword) {
    std::string_view word = bare(keyword);
    std::size_t from = text.text_start(at);
    report<diag::keyword_case>(found, {from, from + word.size()}, text.text_of(at).substr(0, word.size()), word)
        .fix(lower_keyword(text, at));
}

std::string_view keyword_meant(std::string_view word, bool after_conditional, bool top_level) {
    if (top_level)
        return word.size() >= 6 && edit_distance(word, bare(header_keyword), 2) <= 2 ? bare(header_keyword)
                                                                                     : std::string_view();
    if (after_conditional && word.size() >= 3 && edit_distance(word, else_keyword, 1) == 1) return else_keyword;
    for (std::string_view keyword : {bare(conditional_keyword), bare(loop_keyword)}) {
        std::size_t distance = edit_distance(word, keyword, 2);
        if (distance >= 1 && distance <= 2) return keyword;
    }
    return {};
}

bool check_keyword_typo(source_text& text, diagnostic_list& found, std::size_t at, std::string_view line,
                        bool after_conditional) {
    std::string_view word = first_word(line);
    std::string_view keyword = keyword_meant(word, after_conditional, false);
    if (keyword.empty()) return false;
    std::size_t from = text.text_start(at);
    report<diag::keyword_typo>(found, {from, from + word.size()}, word, keyword)
        .fix(source_fix{"Write '" + std::string(keyword) + "'",
                        {{from, from + word.size(), std::string(keyword)}},
                        applicability::suggested});
    return true;
}

bool is_foreign_comment(std::string_view line) {
    return line.starts_with('#') || line.starts_with(';') || line.starts_with("/*");
}

// The marker becomes "//", and a "*/" that ends the line goes.
void check_foreign_comment(source_text& text, diagnostic_list& found, std::size_t at, std::string_view line) {
    std::string_view marker = line.substr(0, line.starts_with("/*") ? 2 : 1);
    std::size_t from = text.text_start(at);
    source_fix fix{"Write '//' for the comment", {{from, from + marker.size(), "//"}}, applicability::suggested};
    std::string_view visible = trim_blanks(cut_at_zero(line));
    if (marker == "/*" && visible.size() >= 4 && visible.ends_with("*/")) {
        std::size_t close = from + static_cast<std::size_t>(visible.data() - line.data()) + visible.size() - 2;
        std::size_t cut = close;
        while (cut > from + 2 && (text.data[cut - 1] == ' ' || text.data[cut - 1] == '\t')) --cut;
        fix.edits.push_back({cut, close + 2, ""});
    }
    report<diag::foreign_comment>(found, {from, from + marker.size()}, marker).fix(std::move(fix));
}
