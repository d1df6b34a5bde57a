#pragma once

// One analysis per version of a document, made once and read by every
// feature: the checker's diagnostics and the outline of its blocks, both
// of the text as the translator will read the file. Where the file on disk
// begins with a byte order mark that the editor hides, that text holds the
// mark; places are given in the editor's text all the same.

#include <cstddef>
#include <optional>
#include <string>

#include "check/diagnostic.h"
#include "lsp/documents.h"
#include "lsp/outline.h"

// An editor shows a few thousand diagnostics at most; the rest are counted.
constexpr std::size_t max_published = 2000;

struct document_analysis {
    document_view view;
    check_result checked;           // at most max_published diagnostics, and how many more
    std::optional<outline> blocks;  // made when a feature first needs it
};

// The analysis of the document's current text, made now where it has none.
document_analysis& analysis_of(lsp_document& document, position_encoding encoding);

// The outline of that analysis.
const outline& blocks_of(lsp_document& document, position_encoding encoding);

// Why formatting the document could damage it, where it could: the file
// begins with a byte order mark (which blockcfg-fmt refuses), its lone CRs
// reach the server as other line ends, or the text holds a CR that no LF
// follows, which the protocol and some editors take for a line end and the
// translator for part of a line. None where the edits are safe.
std::optional<std::string> why_not_formatted(const lsp_document& document);
