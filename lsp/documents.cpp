#include "lsp/documents.h"

#include <algorithm>

#include "syntax/source.h"

document_view::document_view(std::string_view whole, position_encoding e)
    : whole_text(whole),
      text(whole.substr(0, input_end(whole))),
      lines(index_lines(text)),
      protocol_lines(protocol_line_starts(whole)),
      encoding(e) {}

json document_view::position(std::size_t offset) const {
    text_position p = position_of(whole_text, protocol_lines, offset, encoding);
    return {{"line", p.line}, {"character", p.character}};
}

long long integer_at(const json& object, const char* key, long long low, long long high) {
    const json& value = object.at(key);
    bool whole = value.is_number_integer();
    long long number = whole ? (value.is_number_unsigned() && value.get<unsigned long long>() > uinteger_max
                                    ? high + 1
                                    : value.get<long long>())
                             : 0;
    if (!whole || number < low || number > high)
        throw bad_params{"Invalid params: " + std::string(key) + " must be an integer from " + std::to_string(low) +
                         " to " + std::to_string(high)};
    return number;
}

std::size_t document_view::offset(const json& position) const {
    auto line = static_cast<std::size_t>(integer_at(position, "line", 0, uinteger_max));
    auto character = static_cast<std::size_t>(integer_at(position, "character", 0, uinteger_max));
    return offset_of(whole_text, protocol_lines, {line, character}, encoding);
}

std::pair<std::size_t, std::size_t> document_view::line_around(std::size_t offset) const {
    std::size_t number = line_at(lines, std::min(offset, text.empty() ? 0 : text.size() - 1));
    std::size_t start = lines.starts[number - 1];
    std::string_view raw = raw_line(lines, text, number);
    return {start, start + raw.size()};
}

std::string document_uri(const json& params) { return params.at("textDocument").at("uri").get<std::string>(); }

lsp_document& document_of(document_store& documents, const json& params) {
    std::string uri = document_uri(params);
    auto found = documents.find(uri);
    if (found == documents.end()) throw bad_params{"no open document " + uri};
    return found->second;
}

void apply_change(lsp_document& document, position_encoding encoding, const json& change) {
    std::string replacement = change.at("text").get<std::string>();
    if (!change.contains("range")) {
        document.text = std::move(replacement);
        return;
    }
    document_view view(document.text, encoding);
    std::size_t from = view.offset(change["range"].at("start"));
    std::size_t to = view.offset(change["range"].at("end"));
    if (to < from) std::swap(from, to);
    document.text.replace(from, to - from, replacement);
}
