#include "check/line_checks.h"

#include <string>
#include <utility>

#include "syntax/keywords.h"

namespace {

diagnostic& add(diagnostic_list& found, diag id, location where, std::string message) {
    return found.add({id, where, std::move(message), {}});
}

}  // namespace

void check_escaped_name(source_text& text, diagnostic_list& found, std::size_t at, std::string_view raw_name,
                        std::string_view name) {
    std::size_t special = raw_name.find_first_of("\"$%");
    if (special == std::string_view::npos) return;  // shorter for a zero byte, not longer
    location where = text.text_range(at);
    where.column += header_keyword.size();
    where.end_column = where.column + raw_name.size();
    add(found, diag::escaped_name, where,
        format_message(diag::escaped_name, {raw_name, raw_name.substr(special, 1), name}));
}

// "//" after a blank and outside quotes is surely meant as a comment; a
// condition "a//b" or "http://..." is left alone.
void check_control_comment(source_text& text, diagnostic_list& found, std::size_t at, std::string_view keyword) {
    std::string_view line = text.text_of(at);
    bool quoted = false;
    for (std::size_t i = keyword.size(); i + 1 < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (quoted || line[i] != '/' || line[i + 1] != '/' || (line[i - 1] != ' ' && line[i - 1] != '\t')) continue;
        location where = text.text_range(at);
        where.column += i;
        std::string_view comment = trim_blanks(line.substr(i));
        where.end_column = where.column + comment.size();
        add(found, diag::control_comment, where, format_message(diag::control_comment, {keyword, comment}));
        return;
    }
}

void check_else_text(source_text& text, diagnostic_list& found, std::size_t at) {
    std::string_view line = text.text_of(at);
    if (line == else_keyword) return;
    location where = text.text_range(at);
    bool separated = line[else_keyword.size()] == ' ' || line[else_keyword.size()] == '\t';
    if (separated) where.column += else_keyword.size() + 1;
    add(found, diag::else_text, where,
        format_message(diag::else_text, {!separated, separated ? trim_blanks(line.substr(else_keyword.size())) : line}));
}

// A brace with blanks around it, or with text after it.
bool is_brace_with_more(std::string_view core, std::string_view line) {
    if ((core == open_brace || core == close_brace) && core != line) return true;
    return core.size() > 1 && (core.front() == '}' || core.front() == '{');
}

void check_brace_statement(source_text& text, diagnostic_list& found, std::size_t at, std::string_view core) {
    bool alone = core.size() == 1;
    bool closing = core.front() == '}';
    diagnostic& d = add(found, diag::brace_statement, text.text_range(at),
                        format_message(diag::brace_statement, {core.substr(0, 1), !alone, closing}));
    if (!alone && closing && trim_blanks(core.substr(1)).starts_with(else_keyword))
        d.notes.push_back({text.text_range(at), format_message(diag::note_split_else)});
    explain_invisibles(text, d, at);
}

bool check_tab_indent(source_text& text, diagnostic_list& found, std::size_t at, std::string_view rest) {
    for (std::string_view word : {conditional_keyword, loop_keyword, comment_mark, else_keyword, header_keyword}) {
        if (!rest.starts_with(bare(word))) continue;
        diagnostic& d = add(found, diag::tab_indent, text.text_range(at), format_message(diag::tab_indent, {bare(word)}));
        explain_invisibles(text, d, at);
        return word != comment_mark;
    }
    return false;
}

// A lookalike of a space before what would open a block or be skipped.
bool check_lookalike_indent(source_text& text, diagnostic_list& found, std::size_t at, std::string_view line) {
    std::string_view rest = line.substr(skip_blanks_and_lookalikes(line, 0));
    for (std::string_view word : {conditional_keyword, loop_keyword, comment_mark, else_keyword, header_keyword,
                                  open_brace, close_brace}) {
        if (!rest.starts_with(bare(word))) continue;
        space_lookalike l = lookalike_at(line, 0);
        location where = text.text_range(at);
        where.end_column = where.column + l.size;
        add(found, diag::space_lookalike, where,
            format_message(diag::space_lookalike, {l.name, code_point_digits(l.code), bare(word)}));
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
        location where = text.text_range(at);
        where.end_column = where.column + word.size();
        diagnostic& d = add(found, diag::keyword_space, where, format_message(diag::keyword_space, {word}));
        if (tab) {
            std::size_t column = where.end_column;
            d.notes.push_back({{where.line, column, column + 1}, format_message(diag::note_tab_after_keyword, {word})});
        }
        explain_invisibles(text, d, at);
        return true;
    }
    return false;
}

void check_keyword_case(source_text& text, diagnostic_list& found, std::size_t at, std::string_view keyword) {
    std::string_view word = bare(keyword);
    location where = text.text_range(at);
    where.end_column = where.column + word.size();
    add(found, diag::keyword_case, where, format_message(diag::keyword_case, {text.text_of(at).substr(0, word.size()), word}));
}
