#include "syntax/diagnostics.h"

#include <iterator>

namespace {

constexpr severity E = severity::error, W = severity::warning, N = severity::note;
constexpr bool checked = true, unchecked = false, silent = true, printed = false, fix = true, no_fix = false;

// clang-format off
constexpr diagnostic_kind kinds[] = {
    {diag::unknown_line, "unknown-line", E, checked, printed, no_fix,
     "a top-level line that is no header, comment or empty line",
     "Unknown line: '%0'"},
    {diag::expected_brace, "expected-brace", E, checked, printed, no_fix,
     "a block that does not begin with a line that is exactly '{'",
     "Expected '{', found '%0'"},
    {diag::invalid_function_name, "invalid-function-name", E, checked, printed, no_fix,
     "a function name that holds '/', '\\' or ':'",
     "Invalid function name: '%0'"},
    {diag::nesting_too_deep, "nesting-too-deep", E, checked, printed, no_fix,
     "a block nested deeper than 1000 levels",
     "Nesting too deep: '%0'"},
    {diag::unterminated_block, "unterminated-block", E, checked, silent, no_fix,
     "the source ends inside a block",
     "End of input inside block '%0': its '}' is missing"},
    {diag::read_error, "read-error", E, checked, printed, no_fix,
     "the source cannot be read",
     "File read error: %0"},
    {diag::write_error, "write-error", E, unchecked, printed, no_fix,
     "an output file cannot be written",
     "File write error: %0"},
    {diag::out_of_memory, "out-of-memory", E, unchecked, printed, no_fix,
     "the run needs more memory than it gets",
     "Out of memory"},

    {diag::brace_statement, "brace-statement", W, checked, printed, fix,
     "a brace with other text, a tab or trailing spaces on its line is a statement",
     "'%0' with %select{a tab or spaces around it|text after it}1 on its line is a statement, not "
     "%select{the start of a block|the end of the block}2"},
    {diag::stray_brace, "stray-brace", W, checked, printed, no_fix,
     "a '{' line where no block begins is a statement",
     "'{' opens no block here: only the line right after a header, a conditional, an 'else' or a loop "
     "opens one, so this line is a statement"},
    {diag::keyword_space, "keyword-space", W, checked, printed, fix,
     "a conditional or loop keyword without its space is a statement",
     "'%0' needs a space after it: without one this line is a statement"},
    {diag::tab_indent, "tab-indent", W, checked, printed, no_fix,
     "a tab before a keyword, a comment or 'else' makes the line a statement",
     "a tab before '%0' makes this line a statement: indent with spaces"},
    {diag::empty_condition, "empty-condition", W, checked, printed, no_fix,
     "a conditional or loop without a condition",
     "'%0' without a condition: the console decides what an empty one means"},
    {diag::detached_else, "detached-else", W, checked, printed, fix,
     "an 'else' cut off from its conditional by an empty line or a comment",
     "this 'else' is cut off from its conditional by the %select{empty line|comment}0 at line %1, so it is a "
     "statement, and so are the lines of its block"},
    {diag::else_after_loop, "else-after-loop", W, checked, printed, no_fix,
     "an 'else' after a loop is a statement",
     "a loop takes no 'else': this line is a statement, and so are the lines of its block"},
    {diag::else_text, "else-text", W, checked, printed, no_fix,
     "text after 'else' is ignored",
     "%select{text after 'else' is ignored: '%1' is thrown away|'%1' counts as 'else': only the first four "
     "characters of the line are read}0"},
    {diag::function_in_block, "function-in-block", W, checked, printed, no_fix,
     "a 'function' line inside a block: a '}' is probably missing",
     "a 'function' line inside block '%0' is a statement"},
    {diag::function_name, "function-name", W, checked, printed, no_fix,
     "a function name that is empty or holds white space",
     "%select{the function has an empty name, so its block's variable has none|the function name '%1' holds "
     "white space, which stays in its variable's and its file's names}0"},
    {diag::duplicate_function, "duplicate-function", W, checked, printed, no_fix,
     "a second function of the same name replaces the first",
     "a second function '%0' replaces the first in the console and rewrites its file"},
    {diag::name_clash, "name-clash", W, checked, printed, no_fix,
     "a function named like a nested block: one replaces the other in the console",
     "function '%0' has the name of a nested block of '%1': one replaces the other in the console"},
    {diag::zero_byte, "zero-byte", W, checked, printed, no_fix,
     "a zero byte cuts a line: the rest of it is dropped",
     "a zero byte cuts this line: the translator drops the rest of it"},

    {diag::note_expected_brace_opener, "", N, checked, printed, no_fix, "",
     "the block of '%0' must begin on the next line"},
    {diag::note_expected_brace_skipped, "", N, checked, printed, no_fix, "",
     "not even an empty line or a comment may stand before the '{'"},
    {diag::note_block_opens, "", N, checked, printed, no_fix, "",
     "block '%0' opens here"},
    {diag::note_first_function, "", N, checked, printed, no_fix, "",
     "the first '%0' is defined here"},
    {diag::note_nested_block_opens, "", N, checked, printed, no_fix, "",
     "the nested block '%0' opens here"},
    {diag::note_detached_by, "", N, checked, printed, no_fix, "",
     "this %select{empty line|comment}0 ends the conditional"},
    {diag::note_block_lacks_close, "", N, checked, printed, no_fix, "",
     "block '%0', opened here, probably lacks its '}'"},
    {diag::note_split_else, "", N, checked, printed, no_fix, "",
     "write '}', 'else' and '{' on three lines of their own"},
    {diag::note_byte_order_mark, "", N, checked, printed, no_fix, "",
     "the file begins with a byte order mark (EF BB BF), which reads as text of its first line"},
    {diag::note_tab, "", N, checked, printed, no_fix, "",
     "a tab, which is not indentation: only leading spaces are dropped"},
    {diag::note_lone_cr, "", N, checked, printed, no_fix, "",
     "a carriage return (0x0D) that ends no line: only LF and CR LF end lines, so a file whose lines end in "
     "lone CRs reads as one line"},
    {diag::note_trailing_blank, "", N, checked, printed, no_fix, "",
     "the line ends in %select{a trailing space|trailing spaces|a trailing tab|trailing white space}0, which the "
     "translator keeps as text"},
};
// clang-format on

constexpr bool in_order() {
    for (std::size_t i = 0; i < std::size(kinds); ++i)
        if (static_cast<std::size_t>(kinds[i].id) != i) return false;
    return std::size(kinds) == static_cast<std::size_t>(diag::count);
}
static_assert(in_order(), "one row per diag, in its order");

// The alternative `choice` of "a|b|c".
std::string_view alternative(std::string_view choices, long long choice) {
    for (; choice > 0; --choice) {
        std::size_t bar = choices.find('|');
        if (bar == std::string_view::npos) return {};
        choices.remove_prefix(bar + 1);
    }
    return choices.substr(0, choices.find('|'));
}

void expand(std::string_view text, std::initializer_list<diag_arg> args, std::string& out);

void put_argument(const diag_arg& arg, std::string& out) {
    if (arg.is_number)
        out += std::to_string(arg.number);
    else
        out += arg.text;
}

// Expands `text`, whose %N and %select{...}N refer to `args`.
void expand(std::string_view text, std::initializer_list<diag_arg> args, std::string& out) {
    constexpr std::string_view select = "%select{";
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        std::size_t index = 0;
        if (c == '%' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
            index = static_cast<std::size_t>(text[++i] - '0');
            if (index < args.size()) put_argument(args.begin()[index], out);
        } else if (text.substr(i).starts_with(select)) {
            std::size_t close = text.find('}', i);
            index = static_cast<std::size_t>(text[close + 1] - '0');
            long long choice = index < args.size() ? args.begin()[index].number : 0;
            expand(alternative(text.substr(i + select.size(), close - i - select.size()), choice), args, out);
            i = close + 1;
        } else {
            out += c;
        }
    }
}

}  // namespace

const diagnostic_kind& kind_of(diag id) { return kinds[static_cast<std::size_t>(id)]; }

const diagnostic_kind* begin_kinds() { return std::begin(kinds); }
const diagnostic_kind* end_kinds() { return std::end(kinds); }

const diagnostic_kind* find_kind(std::string_view name) {
    for (const diagnostic_kind& kind : kinds)
        if (!name.empty() && kind.name == name) return &kind;
    return nullptr;
}

std::string format_message(diag id, std::initializer_list<diag_arg> args) {
    std::string out;
    expand(kind_of(id).message, args, out);
    return out;
}
