// Renaming a function in every script of the workspace: its headers, every
// call of it and of its nested blocks, and the words that -Wbare-call takes
// for calls of it; refused where the new name cannot be a function's or
// would be one variable with another.
#include "lsp/analysis.h"
#include "lsp/errors.h"
#include "lsp/features.h"
#include "lsp/names.h"
#include "syntax/diagnostics.h"
#include "syntax/escape.h"
#include "syntax/keywords.h"
#include "syntax/output_names.h"

namespace {

// The functions a rename renames, script by script.
struct renamed {
    // After renamed_at, each entry is a script with at least one function index in `functions`,
    // and its `block` is cleared.
    std::vector<defined_name> defined;
    std::string name;      // escaped, as its variable is named
    std::string raw_name;  // as its header writes it
};

// Finds what the cursor is on and gathers its functions, or throws request_failed. `name` is an
// out parameter, so once this returns the caller may dereference it without a check.
renamed renamed_at(lsp_server& server, const std::string& uri, lsp_document& document, lsp_position position,
                   std::optional<name_at_cursor>& name) {
    name = name_at(server, uri, document, position);
    if (!name) throw request_failed{format_message<diag::lsp_rename_nothing>()};
    renamed target;
    for (defined_name& defined : definitions_of(server, name->name)) {
        const script_index& index = names_of(defined.script.document, server.encoding);
        // A name that is only a nested block's here is refused, with the function the block
        // belongs to: a block has no name of its own to change, as "menu_2_1" is made from "menu".
        if (defined.block && defined.functions.empty())
            throw request_failed{format_message<diag::lsp_rename_block>(
                name->name, index.functions[index.blocks[*defined.block].function].raw_name)};
        if (defined.functions.empty()) continue;
        target.name = index.functions[defined.functions.front()].name;
        target.raw_name = index.functions[defined.functions.front()].raw_name;
        // Where the name is both a function's and a block's, only the functions are kept. The move
        // comes last, as the lines above still read `defined`.
        defined.block.reset();
        target.defined.push_back(std::move(defined));
    }
    if (target.defined.empty()) throw request_failed{format_message<diag::lsp_rename_nothing>()};
    return target;
}

// Why `name` cannot be a function's, as lsp_rename_bad_name's alternatives
// count; none where it can.
std::optional<int> why_no_function_name(std::string_view name) {
    // The numbers pick the message's alternatives, so they must change together with its text. The
    // first character that offends decides: "a b(" gives 1, not 2.
    if (name.empty()) return 0;
    for (char c : name) {
        // Without the cast, a signed char would make the bytes of a non-ASCII letter negative, and
        // they would be refused as control characters below.
        auto byte = static_cast<unsigned char>(c);
        // Tested before the control characters, as a tab is below 0x20 too and would otherwise be
        // reported as 6.
        if (c == ' ' || c == '\t') return 1;
        if (c == '(') return 2;
        if (path_separators.find(c) != std::string_view::npos) return 3;
        if (c == '"' || c == '$' || c == '%') return 4;
        if (c == ';') return 5;
        if (byte < 0x20 || byte == 0x7F) return 6;
    }
    return std::nullopt;
}

// Folds ASCII letters only, whatever the locale; the bytes of other characters stay as they are,
// so names that differ in the case of such a letter do not clash.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Scripts are told apart by the address of their document, and `function` is an index into that
// script's own functions, meaningless without it.
bool is_renamed(const renamed& target, const workspace_document& script, std::size_t function) {
    for (const defined_name& defined : target.defined)
        if (&defined.script.document == &script.document &&
            std::find(defined.functions.begin(), defined.functions.end(), function) != defined.functions.end())
            return true;
    return false;
}

// The new name must not be another function's or block's variable, nor
// differ from another function's only in letter case, nor give one of the
// renamed function's blocks the name of a function.
void refuse_clashes(lsp_server& server, const renamed& target, const std::string& new_name) {
    for (const workspace_document& script : workspace_documents(server)) {
        const script_index& index = names_of(script.document, server.encoding);
        std::string where = script_name(server, script.uri, script.document);
        for (std::size_t f = 0; f < index.functions.size(); ++f) {
            // The renamed functions do not clash with themselves, so a rename that only changes
            // letter case, "menu" to "Menu", is allowed.
            if (is_renamed(target, script, f)) continue;
            const indexed_function& function = index.functions[f];
            // -1 means no clash; the other values pick the wording of lsp_rename_clash.
            int clash = -1;
            std::string other = function.name;
            if (function.name == new_name || function.raw_name == new_name)
                clash = 0;
            else if (lower(function.name) == lower(new_name))
                clash = 2;
            else if (function.name.starts_with(new_name + "_"))
                for (const defined_name& defined : target.defined) {
                    // Maps the function's name back to the block it would collide with. Renaming
                    // "menu" to "shop" where a function "shop_2_1" exists gives "menu" + "_2_1";
                    // if "menu_2_1" is a block, it would become "shop_2_1" as well.
                    std::string old_block = target.name + function.name.substr(new_name.size());
                    if (find_called(names_of(defined.script.document, server.encoding), old_block).block) clash = 3;
                }
            if (clash >= 0) throw request_failed{format_message<diag::lsp_rename_clash>(new_name, clash, other, where)};
        }
        // Looked up in each script, the renamed function's own included, so "menu" cannot take the
        // name of its block "menu_2_1".
        found_names blocks = find_called(index, new_name);
        if (blocks.block) throw request_failed{format_message<diag::lsp_rename_clash>(new_name, 1, "", where)};
    }
}

// Which files the translator will write under the new name instead.
std::string files_renamed(lsp_server& server, const renamed& target, const std::string& new_name, std::size_t& count) {
    std::string files;
    for (const defined_name& defined : target.defined) {
        // A document without a path has no output names to derive, so it is neither listed nor
        // counted. `count` is only added to; the caller sets it to 0.
        if (defined.script.document.path.empty()) continue;
        source_names names = derive_source_names(defined.script.document.path, server.output_prefix);
        files += (files.empty() ? "" : ", ") + function_path(names, target.name) + " \xE2\x86\x92 " +
                 function_path(names, new_name);
        ++count;
    }
    return files;
}

}  // namespace

std::optional<prepare_rename_result> prepare_rename(lsp_server& server, const text_document_position_params& params) {
    const std::string& uri = params.text_document.uri;
    lsp_document& document = document_of(server.documents, uri);
    std::optional<name_at_cursor> name;
    // Called for its refusals and for `name`; the functions it returns are not needed. The client
    // thus learns before asking for a new name that nothing here can be renamed.
    renamed_at(server, uri, document, params.position, name);
    return prepare_rename_result{analysis_of(document, server.encoding).map.range(name->from, name->to), name->name};
}

workspace_edit rename_symbol(lsp_server& server, const rename_params& params) {
    const std::string& uri = params.text_document.uri;
    lsp_document& document = document_of(server.documents, uri);
    std::optional<name_at_cursor> name;
    renamed target = renamed_at(server, uri, document, params.position, name);
    const std::string& new_name = params.new_name;
    if (std::optional<int> why = why_no_function_name(new_name))
        throw request_failed{format_message<diag::lsp_rename_bad_name>(new_name, *why)};
    workspace_edit edit;
    // Both spellings must already match: where the header's differs from the escaped one, there
    // are still places to rewrite.
    if (new_name == target.raw_name && new_name == target.name) return edit;
    // Each refusal comes before the first edit and before the message is queued, so a refused
    // rename leaves neither behind.
    refuse_clashes(server, target, new_name);
    std::vector<std::string> spellings{target.name};
    // Added only when it differs, so that the same word is not searched for twice.
    if (target.raw_name != target.name) spellings.push_back(target.raw_name);
    for (const name_place& place : places_named(server, spellings, true))
        edit.changes[place.script.uri].push_back(
            {location_of(server, place.script, place.from, place.to).range, new_name});
    // A call of a nested block ("sp_sc_exec_cvar menu_2_1") names it after
    // its function: the name's start is renamed with it.
    std::string prefix = target.name + "_";
    for (const workspace_document& script : workspace_documents(server)) {
        const script_index& index = names_of(script.document, server.encoding);
        std::string_view source = analysis_of(script.document, server.encoding).map.source();
        for (const indexed_call& call : index.calls) {
            std::string_view called = source.substr(call.from, call.to - call.from);
            // A quick filter; the underscore keeps out "menus" and also plain "menu", whose places
            // were already edited above.
            if (!called.starts_with(prefix)) continue;
            for (const defined_name& defined : target.defined) {
                const script_index& defining = names_of(defined.script.document, server.encoding);
                found_names found = find_called(defining, called);
                // The prefix alone proves nothing, as "menu_extra" may be a function of its own.
                // The call must name a block whose function is among those renamed.
                if (!found.block || !is_renamed(target, defined.script, defining.blocks[*found.block].function))
                    continue;
                // Replaces only the function's part: in "menu_2_1" the first four characters,
                // which leaves "shop_2_1".
                edit.changes[script.uri].push_back(
                    {location_of(server, script, call.from, call.from + target.name.size()).range, new_name});
                // Several scripts may define the function, yet the call gets one edit; the
                // protocol does not allow edits that overlap.
                break;
            }
        }
    }
    std::size_t count = 0;
    std::string files = files_renamed(server, target, new_name, count);
    // The files are only announced here, not touched. `count` is filled by the call above, so that
    // must run first.
    if (count > 0)
        server.messages_to_show.push_back(
            format_message<diag::lsp_rename_files>(target.raw_name, new_name, count > 1, files));
    return edit;
}
