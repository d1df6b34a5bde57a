// Completion: after "sp_sc_exec_cvar", the functions and block variables
// of the workspace; at a statement's start, the keywords and snippets of
// the blocks, laid out as the formatter lays them out.
#include <algorithm>

#include "format/indent_setting.h"
#include "lsp/analysis.h"
#include "lsp/features.h"
#include "lsp/names.h"
#include "syntax/diagnostics.h"
#include "syntax/keywords.h"

namespace {

// More names than an editor's list usefully shows: the list says it is
// incomplete, and the editor asks again as more is typed.
constexpr std::size_t max_items = 1000;

// Folds only ASCII letters, on both sides; other bytes must be equal. An empty prefix fits every
// name, so the whole list is offered before anything is typed.
bool starts_with_folded(std::string_view name, std::string_view prefix) {
    if (prefix.size() > name.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = name[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// What stands before the cursor on its line: the name begun after
// "sp_sc_exec_cvar", or the first word begun, or neither.
struct cursor_context {
    enum { none, called_name, first_word } kind = none;
    // A view into the text given to context_of, valid only as long as that text is.
    std::string_view typed;
};

// Walks back from the cursor to a blank, a quote or a semicolon to find the word begun, then
// judges by what stands before it. The word itself may be empty, as it is right after a space.
cursor_context context_of(std::string_view before) {
    std::size_t word = before.size();
    while (word > 0 && before[word - 1] != ' ' && before[word - 1] != '\t' && before[word - 1] != '"' &&
           before[word - 1] != ';')
        --word;
    std::string_view typed = before.substr(word);
    std::string_view head = before.substr(0, word);
    while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) head.remove_suffix(1);
    constexpr std::string_view exec_word = spaceless(exec_command);
    // The command must be a whole word, at the start of the line or after a separator, with a
    // blank between it and the name. In `a;sp_sc_exec_cvar fo` the typed name is "fo"; with
    // `xsp_sc_exec_cvar fo` there is none.
    if (head.size() < word && head.ends_with(exec_word) &&
        (head.size() == exec_word.size() ||
         std::string_view(" \t\";").find(head[head.size() - exec_word.size() - 1]) != std::string_view::npos))
        return {cursor_context::called_name, typed};
    // Trailing blanks are already gone from `head`, so mere indentation leaves it empty, while in
    // "foo ba" the "foo" remains and nothing is offered.
    if (head.find_first_not_of(' ') == std::string_view::npos) return {cursor_context::first_word, typed};
    return {};
}

// Offers the functions that begin with `typed` and the blocks below them, whose names are built
// during the walk from the function's name and each block's place among its siblings.
void add_names(lsp_server& server, std::string_view typed, completion_list& list) {
    for (const workspace_document& script : workspace_documents(server)) {
        const script_index& index = names_of(script.document, server.encoding);
        std::string where = script_name(server, script.uri, script.document);
        for (const indexed_function& function : index.functions) {
            // Either the name continues what is typed, or what is typed already goes past the name
            // into its blocks: "f_2" does not begin the name "f" but leads into its blocks. A
            // function that fits neither way is skipped without walking its blocks.
            bool named = starts_with_folded(function.raw_name, typed);
            // A block's name begins with its function's.
            bool in_blocks = starts_with_folded(typed, function.name + "_");
            if (!named && !in_blocks) continue;
            if (named && !function.raw_name.empty())
                list.items.push_back({function.raw_name, completion_item_kind::function, where, std::nullopt, false});
            // An explicit stack, so that deep nesting does not use up the call stack.
            std::vector<std::pair<std::size_t, std::string>> pending{{function.block, function.name}};
            while (!pending.empty() && list.items.size() < max_items) {
                // The entry is moved out before pop_back destroys it.
                auto [block, name] = std::move(pending.back());
                pending.pop_back();
                const std::vector<std::size_t>& children = index.blocks[block].children;
                // Pushed last to first, so that the first child is popped first and the names come
                // in the blocks' order, each block before its children.
                for (std::size_t n = children.size(); n-- > 0;) {
                    std::string child = name + "_" + std::to_string(n + 1);
                    // Only branches that can still fit are followed. For "f_2_1", "f_2" is entered
                    // though it is not listed itself. The added "_" keeps "f_12" from leading into
                    // "f_1".
                    if (starts_with_folded(child, typed) || starts_with_folded(typed, child + "_"))
                        pending.emplace_back(children[n], std::move(child));
                }
                // The function's own block is left out, because its name was already offered above
                // as a function.
                if (block != function.block && starts_with_folded(name, typed))
                    list.items.push_back({name, completion_item_kind::variable, where, std::nullopt, false});
            }
            // Both pushes happen only below the limit and add one item at a time, so the list
            // never passes max_items. Reaching it exactly also marks the list incomplete.
            if (list.items.size() >= max_items) {
                list.is_incomplete = true;
                return;
            }
        }
    }
}

// The label is shown without the keyword's space, while the inserted text keeps the keyword as
// defined, ready for what follows it.
completion_item keyword(std::string_view word) {
    return {std::string(spaceless(word)), completion_item_kind::keyword, format_message<diag::lsp_keyword_detail>(),
            std::string(word), false};
}

// The final `true` marks the text as a snippet, in which "$0" and "${1:...}" are cursor stops;
// keywords and names pass false and go in literally.
completion_item snippet(std::string label, std::string text) {
    return {std::move(label), completion_item_kind::snippet, std::nullopt, std::move(text), true};
}

// The blocks' snippets, each line indented by the formatter's width below
// the line it starts on; the editor adds that line's own indentation.
void add_statement_starts(bool in_function, bool after_block, int width, completion_list& list) {
    std::string indent(static_cast<std::size_t>(width), ' ');
    // "$0" is where the cursor ends up. With a width of 2 the body is "{", two spaces with the
    // cursor, and "}".
    std::string body = "{\n" + indent + "$0\n}";
    if (!in_function) {
        list.items.push_back(keyword(header_keyword));
        list.items.push_back(
            snippet(format_message<diag::lsp_snippet_function>(), std::string(header_keyword) + "${1:name}\n" + body));
        return;
    }
    for (std::string_view word : {conditional_keyword, loop_keyword, exec_command}) list.items.push_back(keyword(word));
    if (after_block) list.items.push_back(keyword(else_keyword));
    std::string condition = "${1:condition}\n";
    list.items.push_back(
        snippet(format_message<diag::lsp_snippet_conditional>(), std::string(conditional_keyword) + condition + body));
    // The stops run from the condition to the first block and end in the else block, whose "$0"
    // comes from the shared body.
    list.items.push_back(
        snippet(format_message<diag::lsp_snippet_conditional_else>(),
                std::string(conditional_keyword) + condition + "{\n" + indent + "$2\n}\nelse\n" + body));
    list.items.push_back(
        snippet(format_message<diag::lsp_snippet_loop>(), std::string(loop_keyword) + condition + body));
}

}  // namespace

// Gives an empty list where the cursor is neither after the exec command nor in the first word of
// its line.
completion_list completion(lsp_server& server, const text_document_position_params& params) {
    lsp_document& document = document_of(server.documents, params.text_document.uri);
    const document_analysis& analysis = analysis_of(document, server.encoding);
    const document_view& view = analysis.map.editor;
    // Limits the offset to the text's length, so that the substr below stays within the text.
    std::size_t at = std::min(view.offset(params.position), view.text.size());
    std::size_t start = view.line_around(at).first;
    cursor_context context = context_of(view.text.substr(start, at - start));
    completion_list list;
    if (context.kind == cursor_context::called_name) {
        add_names(server, context.typed, list);
    } else if (context.kind == cursor_context::first_word) {
        const script_index& index = names_of(document, server.encoding);
        // The blocks' places are offsets into the source the translator reads, which can differ
        // from the editor's text, so the position is mapped separately from `at`.
        std::size_t source_at = analysis.map.source_offset(params.position);
        // With the brace at 11 and close_at at 20, offsets 12 to 20 are inside: a cursor just
        // before the '{' is still outside, and one at close_at is still in the function.
        bool in_function = std::any_of(index.functions.begin(), index.functions.end(), [&](const indexed_function& f) {
            const indexed_block& block = index.blocks[f.block];
            return block.brace_at < source_at && source_at <= block.close_at;
        });
        // "else" follows the '}' of a conditional's block.
        std::string_view above = view.text.substr(0, start);
        // Takes the line end off first; otherwise rfind would find that newline and the previous
        // line would come out empty.
        if (above.ends_with('\n')) above.remove_suffix(1);
        if (above.ends_with('\r')) above.remove_suffix(1);
        std::size_t line_end = above.rfind('\n');
        std::string_view previous = above.substr(line_end == std::string_view::npos ? 0 : line_end + 1);
        // On a blank line find_first_not_of gives npos, which min turns into the line's length, so
        // substr yields an empty view instead of throwing. Apart from leading spaces the line must
        // be the brace alone.
        bool after_block = previous.substr(std::min(previous.find_first_not_of(' '), previous.size())) == close_brace;
        std::optional<std::string> path = document.path.empty() ? std::nullopt : std::optional(document.path);
        // A document without a path has no folder to search, so it takes the server's width, as
        // does one whose .editorconfig files give none.
        int width = path ? editorconfig_indent(*path).value_or(server.indent) : server.indent;
        add_statement_starts(in_function, after_block, width, list);
    }
    return list;
}
