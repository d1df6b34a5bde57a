// Going to what a name runs, finding every place that names it, and the
// workspace's functions by name.
#include "lsp/analysis.h"
#include "lsp/features.h"
#include "lsp/names.h"

namespace {

// A reply of every function of a large workspace is more than an editor
// shows; a query narrows it.
constexpr std::size_t max_workspace_symbols = 5000;

// Whether `query`'s letters stand in `name` in order, as editors match
// what is typed against symbols; letter case aside.
bool matches(std::string_view name, std::string_view query) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::size_t q = 0;
    for (std::size_t i = 0; i < name.size() && q < query.size(); ++i)
        if (lower(name[i]) == lower(query[q])) ++q;
    return q == query.size();
}

// Every place of the workspace that names what the name at the cursor
// runs, or none where no name stands there.
std::optional<std::vector<name_place>> places_at(lsp_server& server, const text_document_position_params& at,
                                                 bool with_headers) {
    const std::string& uri = at.text_document.uri;
    lsp_document& document = document_of(server.documents, uri);
    std::optional<name_at_cursor> name = name_at(server, uri, document, at.position);
    if (!name) return std::nullopt;
    return places_named(server, spellings_of(server, name->name), with_headers);
}

}  // namespace

// A function's header, or the opening line of the nested block whose
// variable the name is.
std::vector<lsp_location> definition(lsp_server& server, const text_document_position_params& params) {
    const std::string& uri = params.text_document.uri;
    lsp_document& document = document_of(server.documents, uri);
    std::optional<name_at_cursor> name = name_at(server, uri, document, params.position);
    std::vector<lsp_location> locations;
    if (!name) return locations;
    for (const defined_name& defined : definitions_of(server, name->name)) {
        const script_index& index = names_of(defined.script.document, server.encoding);
        for (std::size_t f : defined.functions)
            locations.push_back(
                location_of(server, defined.script, index.functions[f].name_from, index.functions[f].name_to));
        if (defined.block) {
            const source_map& map = analysis_of(defined.script.document, server.encoding).map;
            auto [start, end] = map.line_around(index.blocks[*defined.block].opener_at);
            locations.push_back({defined.script.uri, map.editor.range(start, end)});
        }
    }
    return locations;
}

std::vector<lsp_location> references(lsp_server& server, const reference_params& params) {
    std::vector<lsp_location> locations;
    auto places = places_at(server, {params.text_document, params.position}, params.include_declaration);
    for (const name_place& place : places.value_or(std::vector<name_place>{}))
        locations.push_back(location_of(server, place.script, place.from, place.to));
    return locations;
}

std::vector<document_highlight> document_highlights(lsp_server& server, const text_document_position_params& params) {
    std::vector<document_highlight> highlights;
    const lsp_document& document = document_of(server.documents, params.text_document.uri);
    for (const name_place& place : places_at(server, params, true).value_or(std::vector<name_place>{}))
        if (&place.script.document == &document)
            highlights.push_back({location_of(server, place.script, place.from, place.to).range,
                                  place.kind == place_kind::header ? 3 : 2});
    return highlights;
}

std::vector<symbol_information> workspace_symbols(lsp_server& server, const workspace_symbol_params& params) {
    std::vector<symbol_information> symbols;
    for (const workspace_document& script : workspace_documents(server)) {
        const script_index& index = names_of(script.document, server.encoding);
        std::string container = script_name(server, script.uri, script.document);
        for (const indexed_function& function : index.functions) {
            if (!matches(function.raw_name, params.query)) continue;
            if (symbols.size() == max_workspace_symbols) return symbols;
            symbols.push_back({function.raw_name, symbol_kind::function,
                               location_of(server, script, function.name_from, function.name_to), container});
        }
    }
    return symbols;
}
