/*
 * Resolves the name under a cursor and searches the workspace's scripts for what defines it and
 * what mentions it. A lookup runs in stages: name_at turns a position into a name, spellings_of
 * widens it through definitions_of, and places_named scans each script for those spellings. Calls
 * and headers come from a script's index, but bare calls exist only as checker diagnostics, so
 * they are picked out of diagnostics_of. Offsets stay in source bytes until location_of converts
 * them.
 */
#include "lsp/names.h"

#include <algorithm>

#include "check/script_names.h"
#include "lsp/analysis.h"
#include "lsp/diagnostics.h"

namespace {

// The word of a -Wbare-call that holds `at`: the function's name alone, as
// the checker found it ("ready_up" of "ready_up()").
std::optional<name_at_cursor> bare_call_at(lsp_server& server, const std::string& uri, lsp_document& document,
                                           std::size_t at) {
    std::string_view source = analysis_of(document, server.encoding).map.source();
    for (const diagnostic& d : diagnostics_of(server, uri, document)) {
        // Both ends are inclusive, so a cursor just behind the last letter still counts. A range
        // that reaches past the source is skipped before substr uses it.
        if (d.id != diag::bare_call || at < d.where.from || at > d.where.to || d.where.to > source.size()) continue;
        std::string_view name = called_name(source.substr(d.where.from, d.where.to - d.where.from));
        // The diagnostic may span more than the name: with "ready_up()" at 10, offsets 10 to 18
        // match, while 19, between the parentheses, does not.
        if (at <= d.where.from + name.size())
            return name_at_cursor{std::string(name), d.where.from, d.where.from + name.size(), false};
    }
    return std::nullopt;
}

}  // namespace

std::optional<name_at_cursor> name_at(lsp_server& server, const std::string& uri, lsp_document& document,
                                      lsp_position position) {
    const source_map& map = analysis_of(document, server.encoding).map;
    const script_index& index = names_of(document, server.encoding);
    std::size_t at = map.source_offset(position);
    std::string_view source = map.source();
    // The index is asked first; the diagnostics are a fallback for words that are neither an
    // indexed call nor a header.
    if (const indexed_call* call = call_at(index, at))
        return name_at_cursor{std::string(source.substr(call->from, call->to - call->from)), call->from, call->to,
                              false};
    if (const indexed_function* function = header_at(index, at))
        return name_at_cursor{function->raw_name, function->name_from, function->name_to, true};
    return bare_call_at(server, uri, document, at);
}

std::vector<defined_name> definitions_of(lsp_server& server, const std::string& name) {
    std::vector<defined_name> found;
    for (const workspace_document& script : workspace_documents(server)) {
        // One entry per script, so a name defined in several scripts gives several entries;
        // scripts with neither a function nor a block of that name are left out.
        found_names here = find_called(names_of(script.document, server.encoding), name);
        if (!here.functions.empty() || here.block) found.push_back({script, std::move(here.functions), here.block});
    }
    return found;
}

std::vector<std::string> spellings_of(lsp_server& server, const std::string& name) {
    // The name itself comes first, so the list is never empty, even where nothing defines the
    // name.
    std::vector<std::string> spellings{name};
    for (const defined_name& defined : definitions_of(server, name)) {
        const script_index& index = names_of(defined.script.document, server.encoding);
        for (std::size_t f : defined.functions)
            for (const std::string* spelling : {&index.functions[f].name, &index.functions[f].raw_name})
                if (std::find(spellings.begin(), spellings.end(), *spelling) == spellings.end())
                    spellings.push_back(*spelling);
    }
    return spellings;
}

std::vector<name_place> places_named(lsp_server& server, const std::vector<std::string>& spellings, bool with_headers) {
    auto is_spelling = [&](std::string_view name) {
        return std::find(spellings.begin(), spellings.end(), name) != spellings.end();
    };
    std::vector<name_place> places;
    for (const workspace_document& script : workspace_documents(server)) {
        const script_index& index = names_of(script.document, server.encoding);
        std::string_view source = analysis_of(script.document, server.encoding).map.source();
        struct found_place {
            std::size_t from, to;
            place_kind kind;
        };
        std::vector<found_place> found;
        // A header matches by either form of its name, since a caller may pass just one of them.
        if (with_headers)
            for (const indexed_function& function : index.functions)
                if (is_spelling(function.raw_name) || is_spelling(function.name))
                    found.push_back({function.name_from, function.name_to, place_kind::header});
        for (const indexed_call& call : index.calls)
            if (is_spelling(source.substr(call.from, call.to - call.from)))
                found.push_back({call.from, call.to, place_kind::call});
        for (const diagnostic& d : diagnostics_of(server, script.uri, script.document)) {
            if (d.id != diag::bare_call || d.where.to > source.size()) continue;
            std::string_view name = called_name(source.substr(d.where.from, d.where.to - d.where.from));
            if (is_spelling(name)) found.push_back({d.where.from, d.where.from + name.size(), place_kind::bare_call});
        }
        // Headers, calls and bare calls were gathered in three passes; sorting by start merges
        // them into source order, and places with equal starts keep the order of the passes.
        std::stable_sort(found.begin(), found.end(),
                         [](const found_place& a, const found_place& b) { return a.from < b.from; });
        for (const found_place& place : found) places.push_back({script, place.from, place.to, place.kind});
    }
    return places;
}

// The offsets must come from this same script's source, as its own map converts them.
lsp_location location_of(lsp_server& server, const workspace_document& script, std::size_t from, std::size_t to) {
    return {script.uri, analysis_of(script.document, server.encoding).map.range(from, to)};
}
