#pragma once

// One analysis per version of a document, made once and read by every
// feature: the checker's diagnostics and the outline of its blocks, both
// of the bytes the translator will read (a hidden byte order mark
// included), with the one map from their offsets to the editor's
// positions.

#include <cstddef>
#include <memory>
#include <optional>

#include "check/check_result.h"
#include "check/statement_edit.h"
#include "lsp/documents.h"
#include "lsp/outline.h"
#include "lsp/script_index.h"
#include "lsp/source_map.h"

// An editor shows a few thousand diagnostics at most; the rest are counted.
constexpr std::size_t max_published = 2000;

struct document_analysis {
    source_map map;
    check_result checked;           // at most max_published diagnostics, and how many more
    std::optional<outline> blocks;  // made when a feature first needs it
    std::optional<script_index> names{};

    document_analysis(const lsp_document& document, position_encoding encoding);
    // Of a version whose check followed the edit from the version before.
    document_analysis(const lsp_document& document, position_encoding encoding, check_result followed);
};

// The analysis of the document after `changes`, which `apply` makes: where
// they are one edit of a statement's words, the check of the version before
// follows it (check/statement_edit.h), which costs what the places take to
// move; where they are one edit inside a function, it follows by walking
// that function again (check/function_edit.h); otherwise it is made when a
// feature first asks.
// Returns the edit where it was one of a statement's words and followed.
std::optional<statement_edit> change_document(lsp_document& document, position_encoding encoding,
                                              const std::vector<text_document_content_change>& changes);

// The analysis of the document's current text, made now where it has none.
document_analysis& analysis_of(lsp_document& document, position_encoding encoding);

// The outline of that analysis.
const outline& blocks_of(lsp_document& document, position_encoding encoding);

// The names of that analysis: functions, blocks, calls and tokens.
const script_index& names_of(lsp_document& document, position_encoding encoding);
