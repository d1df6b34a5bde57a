#pragma once

// The documents an editor has open, their changes, and positions in them:
// the protocol's (lines by LF, CR LF or CR; characters in the negotiated
// encoding) beside the translator's (lines by LF; columns in bytes).

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "check/diagnostic.h"
#include "lsp/positions.h"
#include "syntax/source_lines.h"

using json = nlohmann::json;

struct lsp_document {
    std::string text;
    long long version = 0;
    // The file on disk begins with a byte order mark that the editor hides
    // from the text: the translator reads it as text of the first line.
    bool hidden_byte_order_mark = false;
};

using document_store = std::map<std::string, lsp_document, std::less<>>;

// A request whose parameters do not say what it needs: InvalidParams.
struct bad_params {
    std::string message;
};

// A document's text up to the 0x1A that ends the translator's input, with
// the translator's line index and the protocol's.
struct document_view {
    std::string_view whole_text;
    std::string_view text;
    line_index lines;
    std::vector<std::size_t> protocol_lines;
    position_encoding encoding;

    document_view(std::string_view whole, position_encoding e);

    json position(std::size_t offset) const;
    std::size_t offset(const json& position) const;
    json range(std::size_t from, std::size_t to) const { return {{"start", position(from)}, {"end", position(to)}}; }
    // A checker's place; what is about the whole file stands at its start.
    json range(byte_range where) const {
        return where.is_somewhere() ? range(where.from, where.to) : range(0, 0);
    }
    // The translator's line that holds `offset`: its start and its end.
    std::pair<std::size_t, std::size_t> line_around(std::size_t offset) const;
};

// The integer `key` of `object`, refused (bad_params) unless it is a JSON
// integer within [low, high], the protocol's integer and uinteger ranges.
long long integer_at(const json& object, const char* key, long long low, long long high);
constexpr long long uinteger_max = 2147483647;

// The URI of the request's textDocument.
std::string document_uri(const json& params);

// The open document the request names; bad_params when it is not open.
lsp_document& document_of(document_store& documents, const json& params);

// One entry of didChange's contentChanges: the whole text, or a range and
// its replacement.
void apply_change(lsp_document& document, position_encoding encoding, const json& change);
