#include "check/statement_checks.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <iterator>
#include <string>

#include "check/fixes.h"
#include "check/invisibles.h"
#include "check/line_checks.h"
#include "check/spelling.h"
#include "syntax/keywords.h"

namespace {

bool after_conditional(const statement_line& s) { return s.last == before_else::conditional; }

constexpr std::string_view common_prefix(std::string_view a, std::string_view b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return a.substr(0, n);
}

// "sp_sc_flow_", which begins both control keywords.
constexpr std::string_view control_prefix = common_prefix(conditional_keyword, loop_keyword);

// ---- "else" where it is read as a statement
//
//   sp_sc_flow_if a        sp_sc_flow_while b
//   {                      {
//   }                      }
//                          else
//   else
//
// An "else" cut off from its conditional by an empty line or a comment, or
// after a loop, is a statement, and so are the lines of its block.
bool is_else(std::string_view line) { return line.starts_with(else_keyword); }

bool check_else_statement(statement_line& s) {
    s.state.after_lone_else = s.last == before_else::nothing;
    if (after_conditional(s) && s.state.detached_by) {
        std::size_t detached_at = s.state.detached_by - 1;
        report<diag::detached_else>(s.found, s.text.text_range(s.at), s.state.detached_by_comment,
                                    s.text.line_of(detached_at))
            .note<diag::note_detached_by>(s.text.text_range(detached_at), s.state.detached_by_comment)
            .fix(attach_else(s.text, detached_at, s.state.opener_at));
        return true;
    }
    if (s.last == before_else::loop) {
        report<diag::else_after_loop>(s.found, s.text.text_range(s.at));
        return true;
    }
    return false;
}

// ---- A brace with more on its line: "{ ", "\t}", "} else {", "{say hi"
//
// Only a line that is exactly "{" or "}" opens or closes a block.
bool is_brace_with_more(std::string_view line) {
    std::string_view core = trim_blanks(line);
    if ((core == open_brace || core == close_brace) && core != line) return true;
    return core.size() > 1 && (core.front() == '}' || core.front() == '{');
}

bool check_brace_statement(statement_line& s) {
    std::string_view core = trim_blanks(s.line);
    bool alone = core.size() == 1;
    bool closing = core.front() == '}';
    diagnostic_builder d =
        report<diag::brace_statement>(s.found, s.text.text_range(s.at), core.substr(0, 1), !alone, closing);
    if (!alone && closing && trim_blanks(core.substr(1)).starts_with(else_keyword))
        d.note<diag::note_split_else>(s.text.text_range(s.at));
    explain_invisibles(s.text, d, s.at);
    d.fix(split_brace_line(s.text, s.at));
    return false;
}

// What the line before a stray "{" was meant to be: another language's
// "elif COND", or an opener commented out ("// sp_sc_flow_if ready").
void explain_stray_brace(statement_line& s, diagnostic_builder& d, std::size_t before) {
    std::string_view line = s.text.text_of(before);
    for (std::string_view word : {"elif", "elseif", "elsif"}) {
        if (!line.starts_with(word) || line.size() == word.size() ||
            (line[word.size()] != ' ' && line[word.size()] != '\t'))
            continue;
        d.note<diag::note_elif>(s.text.text_range(before), word, trim_blanks(line.substr(word.size())));
        return;
    }
    if (!line.starts_with(comment_mark)) return;
    std::string_view commented = trim_blanks(line.substr(comment_mark.size()));
    for (std::string_view opener : {conditional_keyword, loop_keyword, header_keyword})
        if (commented.starts_with(opener)) d.note<diag::note_opener_commented_out>(s.text.text_range(before));
    if (commented == else_keyword) d.note<diag::note_opener_commented_out>(s.text.text_range(before));
}

// ---- A "{" where no block begins
//
//   say hi
//   {
//
// Right after a line that only looked like an opener (a misspelt keyword,
// which is reported already) it is not reported again.
bool is_open_brace(std::string_view line) { return line == open_brace; }

bool check_stray_brace(statement_line& s) {
    if (s.after_opener) return false;
    diagnostic_builder d = report<diag::stray_brace>(s.found, s.text.text_range(s.at));
    // "else" and "{" inside a conditional's block: its "}" was left out
    // before the "else", and the braces still balance.
    std::string_view opener = s.text.text_of(s.block.at);
    if (s.after_lone_else && s.level > 0 && opener.starts_with(conditional_keyword))
        d.note<diag::note_conditional_unclosed>(s.text.text_range(s.block.at), opener);
    if (s.at > 0) explain_stray_brace(s, d, line_start_at(s.text.data, s.at - 1));
    return false;
}

// ---- A tab before a keyword: "\tsp_sc_flow_if a", "\t// note", "\telse"
//
// Only where the tab alone keeps the line from being a keyword line: a
// conditional or loop with its space, a comment, or an 'else' right after
// a conditional's block. A line that merely begins with a keyword's letters
// ("\tsp_sc_flow_while_max 3") is a statement with or without the tab.
bool starts_with_tab(std::string_view line) { return line.starts_with('\t'); }

bool check_tab_indent(statement_line& s) {
    std::string_view rest = trim_blanks(s.line), word;
    for (std::string_view keyword : {conditional_keyword, loop_keyword})
        if (rest.starts_with(keyword)) word = spaceless(keyword);
    if (rest.starts_with(comment_mark)) word = comment_mark;
    if (after_conditional(s) && rest.starts_with(else_keyword)) word = else_keyword;
    if (word.empty()) return false;
    diagnostic_builder d = report<diag::tab_indent>(s.found, s.text.text_range(s.at), word);
    explain_invisibles(s.text, d, s.at);
    d.fix(indent_with_spaces(s.text, s.at));
    return word != comment_mark;
}

// ---- A keyword in capitals: "Else", "SP_SC_FLOW_IF a", "sp_sc_flow_If a"
//
// A lower-case line is tried only where it begins like a keyword, so that
// "say" or "echo" costs nothing here.
bool is_miscased_keyword(std::string_view line) {
    bool may_be = std::isupper(static_cast<unsigned char>(line.front())) || line.starts_with("el") ||
                  line.starts_with(control_prefix);
    return may_be && !miscased_keyword(line).empty();
}

bool check_keyword_case(statement_line& s) {
    std::string_view word = spaceless(miscased_keyword(s.line));
    std::size_t from = s.text.text_start(s.at);
    report<diag::keyword_case>(s.found, {from, from + word.size()}, s.line.substr(0, word.size()), word)
        .fix(lower_keyword(s.text, s.at));
    return true;
}

// ---- A lookalike of a space before a keyword: "\u00A0sp_sc_flow_if a"
//
// (a no-break space from a web page), before what would open a block or be
// skipped, or before a command ("\u00A0\u00A0buy vest"), which the console
// then reads with it: indentation pasted from a page is mended on every
// line it stands on.
bool starts_with_lookalike(std::string_view line) { return lookalike_at(line, 0).size != 0; }

bool check_lookalike_indent(statement_line& s) {
    std::string_view rest = s.line.substr(skip_blanks_and_lookalikes(s.line, 0));
    for (std::string_view word :
         {conditional_keyword, loop_keyword, comment_mark, else_keyword, header_keyword, open_brace, close_brace}) {
        if (!rest.starts_with(spaceless(word))) continue;
        space_lookalike l = lookalike_at(s.line, 0);
        std::size_t from = s.text.text_start(s.at);
        report<diag::space_lookalike>(s.found, {from, from + l.size}, l.name, code_point_digits(l.code),
                                      spaceless(word), false)
            .fix(remove_lookalike_space(s.text, s.at));
        return word != comment_mark && word != close_brace;
    }
    std::string_view command = first_word(rest);
    if (command.empty()) return false;
    space_lookalike l = lookalike_at(s.line, 0);
    std::size_t from = s.text.text_start(s.at);
    report<diag::space_lookalike>(s.found, {from, from + l.size}, l.name, code_point_digits(l.code), command, true)
        .fix(remove_lookalike_space(s.text, s.at));
    return false;
}

// ---- A header inside a block
//
//   function a
//   {
//     say hi
//   function b
//
// The block before it probably lacks its '}'.
bool is_header(std::string_view line) { return line.starts_with(header_keyword); }

bool check_function_in_block(statement_line& s) {
    report<diag::function_in_block>(s.found, s.text.text_range(s.at), s.block.name)
        .note<diag::note_block_lacks_close>(s.text.text_range(s.block.at), s.block.name);
    return true;
}

// ---- Another language's comment: "# note", "; note", "/* note */", "-- note"
//
// Lua's "--" only before a blank or alone: "-attack" and its kin are
// console commands.
bool is_lua_comment(std::string_view line) {
    return line.starts_with("--") && (line.size() == 2 || line[2] == ' ' || line[2] == '\t' || line[2] == '\r');
}

bool is_foreign_comment(std::string_view line) {
    return line.starts_with('#') || line.starts_with(';') || line.starts_with("/*") || is_lua_comment(line);
}

// The "*/" that ends the text `line` (starting at `from` in the source)
// goes, with the blanks before it; false where text follows it.
bool drop_comment_end(const source_text& text, std::string_view line, std::size_t from, source_fix& fix) {
    std::size_t close = line.find("*/");
    if (close == std::string_view::npos) return true;
    if (!trim_blanks(line.substr(close + 2)).empty()) return false;
    std::size_t end = from + close + 2, cut = from + close;
    while (cut > from && (text.data[cut - 1] == ' ' || text.data[cut - 1] == '\t')) --cut;
    if (cut == from) cut = end;  // "*/" alone: its marker becomes "//"
    if (cut < end) fix.edits.push_back({cut, end, ""});
    return true;
}

// The lines after a "/*" without its "*/", up to the line that closes it,
// each become a "//" comment: " * and then" is "// and then", " */" is
// "//". False where no line closes it, or text follows the "*/".
bool comment_out_the_rest(source_text& text, std::size_t at, source_fix& fix) {
    for (std::size_t line = at, lines = 0; lines < 10000; ++lines) {
        std::size_t feed = text.data.find('\n', line);
        if (feed == std::string_view::npos) return false;
        line = feed + 1;
        std::string_view body = cut_at_zero(text.text_of(line));
        std::size_t from = text.text_start(line);
        bool closes = body.find("*/") != std::string_view::npos;
        if (body.starts_with("*/")) {
            fix.edits.push_back({from, from + 2, "//"});
            if (!trim_blanks(body.substr(2)).empty()) return false;
        } else {
            if (body.starts_with('*'))
                fix.edits.push_back({from, from + 1, "//"});
            else if (!body.empty())
                fix.edits.push_back({from, from, "// "});
            if (!drop_comment_end(text, body, from, fix)) return false;
        }
        if (closes) return true;
    }
    return false;
}

// The marker becomes "//"; a "*/" that ends the line goes, and the lines up
// to one that ends a comment over several lines become comments too.
bool check_foreign_comment(statement_line& s) {
    std::string_view marker = s.line.substr(0, s.line.starts_with("/*") || is_lua_comment(s.line) ? 2 : 1);
    std::size_t from = s.text.text_start(s.at);
    source_fix fix{
        format_message<diag::fix_comment_mark>(), {{from, from + marker.size(), "//"}}, applicability::suggested};
    std::string_view visible = cut_at_zero(s.line);
    bool whole = true;
    if (marker == "/*" && visible.find("*/", 2) != std::string_view::npos)
        whole = drop_comment_end(s.text, visible.substr(2), from + 2, fix);
    else if (marker == "/*")
        whole = comment_out_the_rest(s.text, s.at, fix);
    diagnostic_builder d = report<diag::foreign_comment>(s.found, {from, from + marker.size()}, marker);
    // A fix that would leave lines of the comment as commands is none.
    if (whole) d.fix(std::move(fix));
    return false;
}

// ---- A keyword without its space, or misspelt
//
//   sp_sc_flow_if(a)       sp_sc_flow_whlie busy       esle
//
// "esle" only right after a conditional's block. A line is tried where it
// begins like a control keyword, or like "else" in its first letters.
bool may_be_misspelt_keyword(std::string_view line) {
    if (line.front() == 'e') return line.size() >= 3 && (line[1] == 's' || line[1] == 'l');
    return line.starts_with(control_prefix);
}

bool check_keyword_space(statement_line& s) {
    for (std::string_view keyword : {conditional_keyword, loop_keyword}) {
        std::string_view word = spaceless(keyword);
        if (!s.line.starts_with(word)) continue;
        space_lookalike after = lookalike_at(s.line, word.size());
        bool tab = s.line.size() > word.size() && s.line[word.size()] == '\t';
        if (s.line.size() > word.size() && !tab && s.line[word.size()] != '(' && !after.size) continue;
        std::size_t from = s.text.text_start(s.at), end = from + word.size();
        diagnostic_builder d = report<diag::keyword_space>(s.found, {from, end}, word);
        if (tab) d.note<diag::note_tab_after_keyword>({end, end + 1}, word);
        explain_invisibles(s.text, d, s.at);
        d.fix(add_keyword_space(s.text, s.at));
        return true;
    }
    return false;
}

bool check_keyword_typo(statement_line& s) {
    std::string_view word = first_word(s.line);
    std::string_view keyword = keyword_meant(word, after_conditional(s), false);
    if (keyword.empty()) return false;
    std::size_t from = s.text.text_start(s.at);
    report<diag::keyword_typo>(s.found, {from, from + word.size()}, word, keyword)
        .fix(source_fix{format_message<diag::fix_write_keyword>(keyword),
                        {{from, from + word.size(), std::string(keyword)}},
                        applicability::suggested});
    return true;
}

bool check_misspelt_keyword(statement_line& s) { return check_keyword_space(s) || check_keyword_typo(s); }

}  // namespace

// ---- A shell's line continuation
//
//   bind F5 "say ready; \     (the line ends in '\')
//     ping"
//
// The next line is a console command of its own; the suggested fix joins
// it to this one, where it is a command too.
bool continues_like_a_shell(std::string_view line) {
    line = trim_blanks(cut_at_zero(line));
    if (line.size() < 2 || !line.ends_with('\\')) return false;
    char before = line[line.size() - 2];
    return before == ' ' || before == '\t' || std::count(line.begin(), line.end(), '"') % 2 == 1;
}

void check_line_continuation(statement_line& s) {
    if (!continues_like_a_shell(s.line)) return;
    std::size_t mark = s.text.text_start(s.at) + trim_blanks(cut_at_zero(s.line)).size() - 1;
    diagnostic_builder d = report<diag::line_continuation>(s.found, {mark, mark + 1});
    std::size_t feed = s.text.data.find('\n', mark);
    if (feed == std::string_view::npos) return;
    std::size_t next = feed + 1;
    std::string_view following = s.text.text_of(next);
    if (following.empty() || following == close_brace || following == open_brace || is_skipped_line(following)) return;
    bool spaced = s.text.data[mark - 1] == ' ' || s.text.data[mark - 1] == '\t';
    d.fix(source_fix{format_message<diag::fix_join_lines>(),
                     {{mark, s.text.text_start(next), spaced ? "" : " "}},
                     applicability::suggested});
}

namespace {

// In the order they are tried: a line is checked by the first row that
// concerns it.
constexpr statement_check rows[] = {
    {"el", is_else, check_else_statement},
    {"{?}?\t?", is_brace_with_more, check_brace_statement},
    {"{?", is_open_brace, check_stray_brace},
    {"\t?", starts_with_tab, check_tab_indent},
    {"E?F?S?elsp", is_miscased_keyword, check_keyword_case},
    {"\xC2?\xE2?\xE3?\xEF?", starts_with_lookalike, check_lookalike_indent},
    {"fu", is_header, check_function_in_block},
    {"#?;?/*--", is_foreign_comment, check_foreign_comment},
    {"eselsp", may_be_misspelt_keyword, check_misspelt_keyword},
};

static_assert(std::size(rows) <= 16, "a bit per row in rows_by_byte");

// For each first byte, the rows whose leads begin with it, a bit per row:
// a row's own test is tried only on lines that may be its.
constexpr std::array<std::uint16_t, 256> rows_by_first_byte() {
    std::array<std::uint16_t, 256> rows_of{};
    for (std::size_t r = 0; r < std::size(rows); ++r)
        for (std::size_t i = 0; i < rows[r].leads.size(); i += 2)
            rows_of[static_cast<unsigned char>(rows[r].leads[i])] |= static_cast<std::uint16_t>(1u << r);
    return rows_of;
}

constexpr std::array<std::uint16_t, 256> rows_by_byte = rows_by_first_byte();

constexpr std::array<std::uint64_t, 1024> leads_of_rows() {
    std::array<std::uint64_t, 1024> bits{};
    auto set = [&](unsigned lead) { bits[lead >> 6] |= std::uint64_t{1} << (lead & 63); };
    for (const statement_check& row : rows) {
        for (std::size_t i = 0; i + 1 < row.leads.size(); i += 2) {
            unsigned first = static_cast<unsigned>(static_cast<unsigned char>(row.leads[i])) << 8;
            if (row.leads[i + 1] != '?')
                set(first | static_cast<unsigned char>(row.leads[i + 1]));
            else
                for (unsigned second = 0; second < 256; ++second) set(first | second);
        }
    }
    return bits;
}

}  // namespace

const std::array<std::uint64_t, 1024> statement_check_leads = leads_of_rows();

const statement_check* find_statement_check(std::string_view line) {
    unsigned candidates = rows_by_byte[static_cast<unsigned char>(line.front())];
    for (; candidates; candidates &= candidates - 1) {
        const statement_check& row = rows[std::countr_zero(candidates)];
        if (row.concerns(line)) return &row;
    }
    return nullptr;
}
