#pragma once

#include <string>

#include "check/diagnostic.h"
#include "lsp/source_map.h"
#include "lsp/protocol.h"

// One of the checker's diagnostics as the protocol carries it; its notes
// are its related information, in the same document, and its name links
// to its anchor in the reference where there is one.
lsp_diagnostic protocol_diagnostic(const source_map& map, const std::string& uri, const diagnostic& d,
                                   const std::string& reference);
