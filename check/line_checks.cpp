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

std::string_view keyword_meant(std::string_view word, bool after_conditional, bool top_level) {
    if (top_level)
        return word.size() >= 6 && edit_distance(word, spaceless(header_keyword), 2) <= 2 ? spaceless(header_keyword)
                                                                                          : std::string_view();
    if (after_conditional && word.size() >= 3 && edit_distance(word, else_keyword, 1) == 1) return else_keyword;
    for (std::string_view keyword : {spaceless(conditional_keyword), spaceless(loop_keyword)}) {
        std::size_t distance = edit_distance(word, keyword, 2);
        if (distance >= 1 && distance <= 2) return keyword;
    }
    return {};
}
