#include "check/statement_edit.h"

#include "check/source_text.h"
#include "check/statement_checks.h"
#include "syntax/keywords.h"
#include "syntax/source_lines.h"

namespace {

// Bytes that mean the same in every place of a statement's words: no line
// end, no backslash (which may continue a line), no quote of another script
// or invisible letter (the bytes of UTF-8 past ASCII), no zero byte.
bool is_plain(std::string_view bytes) {
    for (char c : bytes)
        if (c < 0x20 || c > 0x7E || c == '\\') return false;
    return true;
}

// Whether a line's text is read as an ordinary statement wherever it
// stands in a script that translates: none of the lines that open, close
// or skip, nor one a check looks at more closely.
bool is_ordinary_statement(std::string_view text) {
    if (text.ends_with('\r')) text.remove_suffix(1);
    if (text.empty() || text == open_brace || text == close_brace) return false;
    for (std::string_view lead :
         {comment_mark, conditional_keyword, loop_keyword, else_keyword, header_keyword, exec_command})
        if (text.starts_with(lead)) return false;
    return statement_check_of(text) == nullptr && !may_continue(text);
}

// Whether a line's text is a comment that means nothing to any check: no
// directive, nor a line that was an opener before it was commented out,
// which explains a stray '{' after it.
bool is_plain_comment(std::string_view text) {
    if (text.ends_with('\r')) text.remove_suffix(1);
    if (!text.starts_with(comment_mark) || text.find("blockcfg") != std::string_view::npos) return false;
    std::string_view commented = trim_blanks(text.substr(comment_mark.size()));
    for (std::string_view opener : {conditional_keyword, loop_keyword, header_keyword, else_keyword})
        if (commented.starts_with(spaceless(opener))) return false;
    return true;
}

// Whether a line's words mean nothing to the checks of other lines: no
// zero byte (which cuts the line), no end of a comment of another language
// that a check of an earlier line looks for, and no letter of more than
// one byte that the edit at [from, to) would cut.
bool reads_alone(std::string_view line, std::size_t from, std::size_t to) {
    if (line.find('\0') != std::string_view::npos || line.find("*/") != std::string_view::npos) return false;
    auto single = [&](std::size_t at) { return at >= line.size() || static_cast<unsigned char>(line[at]) < 0x80; };
    return (from == 0 || single(from - 1)) && single(to);
}

void move(const statement_edit& e, std::size_t& at) {
    if (at == byte_range::nowhere || at < e.from) return;
    at = at >= e.to ? static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + e.by) : e.from;
}

void move(const statement_edit& e, byte_range& range) {
    move(e, range.from);
    move(e, range.to);
}

void move_names(block_names& names, const statement_edit& e) {
    for (function_header& header : names.headers) move(e, header.at);
    for (nested_block& block : names.nested) move(e, block.at);
    for (std::vector<bare_word>* words : {&names.words, &names.argued, &names.calls})
        for (bare_word& word : *words) move(e, word.at);
}

}  // namespace

std::optional<statement_edit> plan_statement_edit(const check_result& result, std::size_t from, std::size_t to,
                                                  std::string_view inserted) {
    std::string_view data = result.data;
    if (from > to || to > data.size() || result.more != 0) return std::nullopt;
    if (!is_plain(data.substr(from, to - from)) || !is_plain(inserted)) return std::nullopt;
    for (const diagnostic& d : result.diagnostics)
        if (level_of(d) == severity::error) return std::nullopt;  // the walk stopped: it may read on now
    std::size_t line = line_start_at(data, from);
    std::string_view raw = raw_line_at(data, line);
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    std::size_t text = line + std::min(text_column(raw) - 1, raw.size());
    std::string_view before = raw.substr(text - line);
    if (to > line + raw.size()) return std::nullopt;  // into the line's end
    std::string after(before);
    if (from < text) return std::nullopt;
    after.replace(from - text, to - from, inserted);
    if (!reads_alone(before, from - text, to - text) || !reads_alone(after, 0, 0)) return std::nullopt;
    if (is_plain_comment(before)) {
        // The mark stays as it is.
        if (from < text + comment_mark.size() || !is_plain_comment(after)) return std::nullopt;
    } else {
        // The first word and the blank after it stay as they are.
        std::size_t blank = first_blank(before);
        if (blank == std::string_view::npos || from <= text + blank || !is_ordinary_statement(before) ||
            !is_ordinary_statement(after))
            return std::nullopt;
    }
    statement_edit edit{line, line + raw.size(), from, to,
                        static_cast<std::ptrdiff_t>(inserted.size()) - static_cast<std::ptrdiff_t>(to - from)};
    if (touches_line(result.diagnostics, edit)) return std::nullopt;
    return edit;
}

bool touches_line(const std::vector<diagnostic>& diagnostics, const statement_edit& e, std::string_view file) {
    auto on_line = [&](std::size_t at) { return at != byte_range::nowhere && at >= e.line && at <= e.line_end; };
    for (const diagnostic& d : diagnostics) {
        if (file.empty() && (on_line(d.where.from) || on_line(d.where.to))) return true;
        for (const note& n : d.notes)
            if (n.file == file && (on_line(n.where.from) || on_line(n.where.to))) return true;
        if (!file.empty()) continue;
        for (const source_fix& fix : d.fixes)
            for (const text_edit& edit : fix.edits)
                if (on_line(edit.from) || on_line(edit.to) || (edit.from < e.line && edit.to > e.line_end)) return true;
    }
    return false;
}

void move_places(std::vector<diagnostic>& diagnostics, const statement_edit& e, std::string_view file) {
    for (diagnostic& d : diagnostics) {
        if (file.empty()) {
            move(e, d.where);
            for (source_fix& fix : d.fixes)
                for (text_edit& edit : fix.edits) {
                    move(e, edit.from);
                    move(e, edit.to);
                }
        }
        for (note& n : d.notes)
            if (n.file == file) move(e, n.where);
    }
}

void follow_planned_edit(check_result& result, const statement_edit& edit, std::string_view inserted) {
    move_places(result.diagnostics, edit);
    move_names(result.names, edit);
    for (warning_directive& directive : result.directives) move(edit, directive.target);
    for (std::size_t& start : result.lines.starts)
        if (start > edit.from) move(edit, start);
    result.data.replace(edit.from, edit.to - edit.from, inserted);
}

bool follow_statement_edit(check_result& result, std::size_t from, std::size_t to, std::string_view inserted) {
    std::optional<statement_edit> edit = plan_statement_edit(result, from, to, inserted);
    if (edit) follow_planned_edit(result, *edit, inserted);
    return edit.has_value();
}
