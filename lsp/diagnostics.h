#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "check/diagnostic.h"
#include "lsp/protocol.h"
#include "lsp/server.h"
#include "lsp/source_map.h"

// Where a note about another script of the workspace stands: the checks
// together name that script as script_name() does.
using note_locator = std::function<std::optional<lsp_location>(const note&)>;

// One of the checker's diagnostics as the protocol carries it; its notes
// are its related information, in the same document or, where `locate`
// finds it, in another script; its name links to its anchor in the
// reference where there is one, and ends the message of a warning where
// the client shows no link.
// With the document's `flags`, a warning that fails the check is shown as
// an error.
lsp_diagnostic protocol_diagnostic(const lsp_server& server, const source_map& map, const std::string& uri,
                                   const diagnostic& d, const note_locator& locate = {},
                                   const warning_flags* flags = nullptr);

// The warnings a document's settings file turns off and makes errors; a
// file that cannot be taken is said once (window/showMessage) and gives none.
warning_flags document_warnings(lsp_server& server, const lsp_document& document);

// A document's diagnostics: its own, or, where the workspace's scripts are
// checked together, what the checks together found of it.
const std::vector<diagnostic>& diagnostics_of(lsp_server& server, const std::string& uri, lsp_document& document);

// The locator of the notes about the workspace's scripts.
note_locator workspace_locator(lsp_server& server);
