#pragma once

// The names of the workspace's scripts as one console sees them: which
// function or block a name at a place runs, and every place that names it.
// Definitions, references, highlights, rename and completion all ask here,
// so that they cannot disagree.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "lsp/server.h"

// A name where the cursor stands: a call's ("sp_sc_exec_cvar NAME"), a
// header's, or a word that -Wbare-call takes for a call.
struct name_at_cursor {
    std::string name;
    std::size_t from, to;  // in the source's bytes
    bool header;
};
std::optional<name_at_cursor> name_at(lsp_server& server, const std::string& uri, lsp_document& document,
                                      lsp_position position);

// What a name runs, in one script: its functions, or one of its nested blocks.
struct defined_name {
    workspace_document script;
    std::vector<std::size_t> functions;  // in the script's index
    std::optional<std::size_t> block;
};
std::vector<defined_name> definitions_of(lsp_server& server, const std::string& name);

enum class place_kind { header, call, bare_call };

// A place of a script that names a variable.
struct name_place {
    workspace_document script;
    std::size_t from, to;  // the name, in the source's bytes
    place_kind kind;
};

// Every place of the workspace whose name is one of `spellings` (a
// function's escaped and raw name, or a block's), headers among them
// where `with_headers`, script by script in source order.
std::vector<name_place> places_named(lsp_server& server, const std::vector<std::string>& spellings, bool with_headers);

// The ways a call can name the variable `name` runs: the function's escaped
// name and, where it differs, the name as written.
std::vector<std::string> spellings_of(lsp_server& server, const std::string& name);

// An LSP location of a source range of a script.
lsp_location location_of(lsp_server& server, const workspace_document& script, std::size_t from, std::size_t to);
