#pragma once

// The bytes the translator will read for a document, and the one way from
// their offsets to the protocol's positions in the editor's text. Every
// feature places what the checker and the outline found (diagnostics,
// notes, fixes, blocks, the names of calls) through it.
//
// Mostly the two texts are one. Where the file on disk begins with a byte
// order mark that the editor hides, the translator reads the mark and then
// the text; where the file ends its lines with lone CRs that the editor
// shows as other line ends, it reads the file's bytes, which hold the same
// lines with the same bytes on each by the protocol's reading, and once the
// text is edited, the text with a lone CR at each line's end, as the editor
// saves it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "check/diagnostic.h"
#include "lsp/documents.h"

enum class source_reading { editor_text, hidden_mark, file_line_ends };

struct source_map {
    source_reading reading = source_reading::editor_text;
    document_view editor;                 // the editor's text, in the negotiated units
    std::string held{};                   // the mark and the text, or the edited text with the file's line ends
    std::string_view borrowed{};          // the document's text or file, otherwise
    std::optional<document_view> file{};  // the file's lines, where its line ends are its own

    source_map(const lsp_document& document, position_encoding encoding);
    source_map(const source_map&) = delete;  // `editor` and `borrowed` point into the document
    source_map& operator=(const source_map&) = delete;

    // What the translator reads.
    std::string_view source() const { return reading == source_reading::hidden_mark ? held : borrowed; }

    // An offset of the source, in the editor's text: what stood on a hidden
    // mark stands at the start.
    std::size_t editor_offset(std::size_t at) const;
    lsp_position position(std::size_t at) const { return editor.position(editor_offset(at)); }
    // The source's offset of a position in the editor's text.
    std::size_t source_offset(lsp_position at) const;
    lsp_range range(std::size_t from, std::size_t to) const;
    // A checker's place; what is about the whole file stands at its start.
    lsp_range range(byte_range where) const;
    // The translator's line of the editor's text that holds the source's
    // offset `at`: its start and its end, in the editor's text.
    std::pair<std::size_t, std::size_t> line_around(std::size_t at) const {
        return editor.line_around(editor_offset(at));
    }
    // A fix as edits of the editor's text; none where the editor's text
    // cannot take it: it changes the hidden mark, or it was made for a
    // file's bytes whose line ends the editor shows otherwise.
    std::optional<std::vector<lsp_text_edit>> edits_of(const source_fix& fix) const;
};

// Why the editor's text should not be formatted where it should not, by
// the same reading: the file begins with a hidden byte order mark, its lone
// CRs reach the server as other line ends, or the text holds a CR that no
// LF follows. None where the edits are safe.
std::optional<std::string> why_not_formatted(const lsp_document& document);
