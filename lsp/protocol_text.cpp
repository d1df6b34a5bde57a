#include "lsp/protocol_text.h"

#include <nlohmann/json.hpp>

namespace {

// A string as the library writes it. Most names and lines are printable
// ASCII without a quote or a backslash, written as they are; any other is
// left to the library, so that escapes and replaced bytes stay its own.
void write_string(std::string& out, const std::string& text) {
    bool plain = true;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') {
            plain = false;
            break;
        }
    }
    if (!plain) {
        out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

void write_number(std::string& out, std::size_t number) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* at = end;
    do *--at = static_cast<char>('0' + number % 10);
    while ((number /= 10) != 0);
    out.append(at, end);
}

void write_position(std::string& out, const lsp_position& p) {
    out += "{\"character\":";
    write_number(out, p.character);
    out += ",\"line\":";
    write_number(out, p.line);
    out += '}';
}

void write_range(std::string& out, const lsp_range& r) {
    out += "{\"end\":";
    write_position(out, r.end);
    out += ",\"start\":";
    write_position(out, r.start);
    out += '}';
}

// The keys in the library's order: sorted.
void write_symbol(std::string& out, const document_symbol& s) {
    out += '{';
    if (s.children) {
        out += "\"children\":";
        write_json(out, *s.children);
        out += ',';
    }
    if (s.detail) {
        out += "\"detail\":";
        write_string(out, *s.detail);
        out += ',';
    }
    out += "\"kind\":";
    write_number(out, static_cast<std::size_t>(s.kind));
    out += ",\"name\":";
    write_string(out, s.name);
    out += ",\"range\":";
    write_range(out, s.range);
    out += ",\"selectionRange\":";
    write_range(out, s.selection_range);
    out += '}';
}

}  // namespace

void write_json(std::string& out, const std::vector<document_symbol>& symbols) {
    out += '[';
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        if (i > 0) out += ',';
        write_symbol(out, symbols[i]);
    }
    out += ']';
}

void write_json(std::string& out, const std::vector<folding_range>& ranges) {
    out += '[';
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (i > 0) out += ',';
        out += "{\"endLine\":";
        write_number(out, ranges[i].end_line);
        out += ",\"startLine\":";
        write_number(out, ranges[i].start_line);
        out += '}';
    }
    out += ']';
}
