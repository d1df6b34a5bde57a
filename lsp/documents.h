#pragma once

// The documents an editor has open, their changes, and positions in them:
// the protocol's (lines by LF, CR LF or CR; characters in the negotiated
// encoding) beside the translator's (lines by LF; byte offsets).

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/diagnostic.h"
#include "lsp/positions.h"
#include "lsp/protocol.h"
#include "syntax/source_lines.h"

struct document_analysis;

struct lsp_document {
    std::string text;
    long long version = 0;
    // The file on disk begins with a byte order mark that the editor hides
    // from the text: the translator reads it as text of the first line.
    bool hidden_byte_order_mark = false;
    // The file's bytes at the last open or save, where they end lines with
    // a lone CR: an editor that reads such a file with its own line ends
    // sends LF text, which is not what the translator will read.
    std::optional<std::string> lone_cr_file{};
    // The file's path, where its URI names one: the checker checks the
    // names of the function files written beside it.
    std::string path{};
    // Where the text's lines start, by the protocol's line ends, and where
    // the translator's input ends (the first 0x1A, else the text's end),
    // where they are known: an edit within a line moves them rather than
    // finding them again.
    std::shared_ptr<const std::vector<std::size_t>> lines{};
    std::size_t input_end = 0;
    // What the features read of this version, made when one first asks
    // and dropped at the next change.
    std::shared_ptr<document_analysis> analysis{};
};

using document_store = std::map<std::string, lsp_document, std::less<>>;

// A document's text up to the 0x1A that ends the translator's input, with
// the protocol's line index.
struct document_view {
    std::string_view whole_text;
    std::string_view text;
    std::shared_ptr<const std::vector<std::size_t>> line_starts;  // by the protocol's line ends
    position_encoding encoding;

    document_view(std::string_view whole, position_encoding e);
    // With the line starts already known (null: found now), and where the
    // input ends (none: found now).
    document_view(std::string_view whole, position_encoding e, std::shared_ptr<const std::vector<std::size_t>> starts,
                  std::optional<std::size_t> end = std::nullopt);

    const std::vector<std::size_t>& protocol_lines() const { return *line_starts; }

    lsp_position position(std::size_t offset) const;
    std::size_t offset(lsp_position position) const;
    lsp_range range(std::size_t from, std::size_t to) const { return {position(from), position(to)}; }
    // A checker's place; what is about the whole file stands at its start.
    lsp_range range(byte_range where) const { return where.is_somewhere() ? range(where.from, where.to) : range(0, 0); }
    // The translator's line that holds `offset`: its start and its end.
    std::pair<std::size_t, std::size_t> line_around(std::size_t offset) const;
};

// The open document of that URI; bad_params when it is not open.
lsp_document& document_of(document_store& documents, const std::string& uri);

// The view of a document's current text, with its known line starts.
inline document_view view_of(const lsp_document& document, position_encoding encoding) {
    return document.lines ? document_view(document.text, encoding, document.lines, document.input_end)
                          : document_view(document.text, encoding);
}

// The document's line starts and input end, found from its text.
void index_text(lsp_document& document);

// didChange's contentChanges, in order: each the whole text, or a range and
// its replacement.
void apply_changes(lsp_document& document, position_encoding encoding,
                   const std::vector<text_document_content_change>& changes);
