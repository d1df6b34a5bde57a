#pragma once

#include <string>

#include "check/diagnostic.h"
#include "lsp/documents.h"
#include "lsp/protocol.h"

// One of the checker's diagnostics as the protocol carries it; its notes
// are its related information, in the same document.
lsp_diagnostic protocol_diagnostic(const document_view& view, const std::string& uri, const diagnostic& d);
