/*
 * Turns one JSON-RPC message body into the list of serialized messages to send back.
 * handle_message validates the envelope, then passes a notification to handle_notification, which
 * changes the open documents and publishes diagnostics, or a request to dispatch_request, which
 * picks the feature that builds the result. The lsp_server passed along holds the state: the open
 * documents, the negotiated encoding and the lifecycle flags. Features keep nothing between calls:
 * they build a document_view over the current text and recompute from it. Apart from exit, nothing
 * but initialize takes effect until initialize has run.
 */
#include "lsp/server.h"

#include <nlohmann/json.hpp>

#include "check/checker.h"
#include "format/formatter.h"
#include "lsp/outline.h"
#include "syntax/source_lines.h"

using json = nlohmann::json;

namespace {

// The first four codes are JSON-RPC's own; server_not_initialized is one the language server
// protocol adds.
enum error_code {
    parse_error = -32700,
    invalid_request = -32600,
    method_not_found = -32601,
    invalid_params = -32602,
    server_not_initialized = -32002,
};

// Compact, on one line. The replace handler matters because document text can hold bytes that are
// not UTF-8: they come out as U+FFFD, where the default handler would throw in the middle of
// building a reply.
std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// `id` is null when the request's id could not be read, as JSON-RPC asks.
json error_response(const json& id, int code, const std::string& message) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

json result_response(const json& id, json result) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

// Thrown when parameters are well formed but cannot be served. handle_message turns it into an
// invalid_params reply to a request and drops it for a notification.
struct bad_params {
    std::string message;
};

// A document's text up to the 0x1A that ends the translator's input, with
// the translator's line index and the protocol's.
struct document_view {
    std::string_view text;
    line_index lines;
    std::vector<std::size_t> protocol_lines;
    position_encoding encoding;

    // Members are initialized in the order they are declared, so `text` has to stay above `lines`,
    // which is built from it; `protocol_lines` reads the parameter because whole_text is declared
    // last. With no 0x1A, find gives npos and the min keeps the whole text. The view borrows the
    // document's text, so it must not be used once that text changes.
    document_view(std::string_view whole, position_encoding e)
        : text(whole.substr(0, std::min(whole.find('\x1A'), whole.size()))),
          lines(index_lines(text)),
          protocol_lines(protocol_line_starts(whole)),
          encoding(e),
          whole_text(whole) {}

    // Protocol positions are measured on all of the document, since the editor also counts what
    // follows a 0x1A.
    std::string_view whole_text;

    json position(std::size_t offset) const {
        text_position p = position_of(whole_text, protocol_lines, offset, encoding);
        return {{"line", p.line}, {"character", p.character}};
    }
    // The inverse of position(). A missing or mistyped member throws a json exception, which
    // handle_message reports as invalid params.
    std::size_t offset(const json& position) const {
        return offset_of(whole_text, protocol_lines,
                         {position.at("line").get<std::size_t>(), position.at("character").get<std::size_t>()},
                         encoding);
    }
    // A checker location: a line of the translator's and byte columns.
    std::size_t offset_at(std::size_t line, std::size_t column) const {
        if (line == 0 || line > lines.starts.size()) return 0;
        return lines.starts[line - 1] + column - 1;
    }
    json range(std::size_t from, std::size_t to) const { return {{"start", position(from)}, {"end", position(to)}}; }
    // end_column is passed on as an exclusive end, as protocol ranges have it: columns 3 to 7
    // cover four bytes.
    json range(const location& where) const {
        return range(offset_at(where.line, where.column), offset_at(where.line, where.end_column));
    }
    // The translator's line that holds `offset`: its start and its end.
    std::pair<std::size_t, std::size_t> line_around(std::size_t offset) const {
        // The offset is clamped to the last byte of `text`, so the end of the document, or a place
        // after a 0x1A, resolves to the last line; an empty text uses offset 0. Line numbers start
        // at 1, hence the `number - 1` below.
        std::size_t number = line_at(lines, std::min(offset, text.empty() ? 0 : text.size() - 1));
        std::size_t start = lines.starts[number - 1];
        std::string_view raw = raw_line(lines, text, number);
        return {start, start + raw.size()};
    }
};

// Finds the document a request or change names. The reference points into server.documents, so
// edits through it are kept and it is valid only until the entry is erased.
lsp_document& document_of(lsp_server& server, const json& params) {
    std::string uri = params.at("textDocument").at("uri").get<std::string>();
    auto found = server.documents.find(uri);
    if (found == server.documents.end()) throw bad_params{"no open document " + uri};
    return found->second;
}

// Runs the checker afresh on each call, over the part of the text the translator reads.
std::vector<diagnostic> diagnostics_of(const document_view& view) {
    return check_source({std::string(view.text), 0, {}}).diagnostics;
}

// Severity 1 is the protocol's Error and 2 its Warning. Notes have no document of their own here,
// so their locations all carry the same `uri`.
json protocol_diagnostic(const document_view& view, const std::string& uri, const diagnostic& d) {
    json related = json::array();
    for (const note& n : d.notes)
        related.push_back({{"location", {{"uri", uri}, {"range", view.range(n.where)}}}, {"message", n.message}});
    json result = {{"range", view.range(d.where)},
                   {"severity", d.level == severity::error ? 1 : 2},
                   {"code", d.name},
                   {"source", "blockcfg-check"},
                   {"message", d.message}};
    // The member is optional in the protocol and is left out when there are no notes.
    if (!related.empty()) result["relatedInformation"] = related;
    return result;
}

// A publication replaces what the editor showed for the uri before, so the full list is sent each
// time, even when it is empty.
json publish_diagnostics(const lsp_server& server, const std::string& uri, const lsp_document& document) {
    document_view view(document.text, server.encoding);
    json list = json::array();
    for (const diagnostic& d : diagnostics_of(view)) list.push_back(protocol_diagnostic(view, uri, d));
    return {{"jsonrpc", "2.0"},
            {"method", "textDocument/publishDiagnostics"},
            {"params", {{"uri", uri}, {"version", document.version}, {"diagnostics", list}}}};
}

// The encodings the client offers, in its order of preference.
position_encoding negotiate(const json& params) {
    const json* offered = nullptr;
    // operator[] on a const json needs the key to exist, so each step is tested first. contains is
    // false on anything but an object, so oddly shaped capabilities end in the default instead of
    // an error.
    if (params.contains("capabilities") && params["capabilities"].contains("general") &&
        params["capabilities"]["general"].contains("positionEncodings"))
        offered = &params["capabilities"]["general"]["positionEncodings"];
    if (offered && offered->is_array())
        for (const json& name : *offered) {
            // The first name known here wins and others are skipped: an offer of "x", "utf-32",
            // "utf-8" gives UTF-32.
            if (name == "utf-8") return position_encoding::utf8;
            if (name == "utf-32") return position_encoding::utf32;
            if (name == "utf-16") return position_encoding::utf16;
        }
    // UTF-16 is the protocol's default when nothing was agreed.
    return position_encoding::utf16;
}

const char* encoding_name(position_encoding e) {
    return e == position_encoding::utf8 ? "utf-8" : e == position_encoding::utf16 ? "utf-16" : "utf-32";
}

json initialize(lsp_server& server, const json& params) {
    // Every later position is read and written in this encoding, so the value stored here must be
    // the one announced in the reply below.
    server.encoding = negotiate(params);
    // Set by the request itself; the client's later `initialized` notification is ignored.
    server.initialized = true;
    // Change kind 2 is incremental sync, which apply_change relies on to receive ranges. A
    // provider announced here needs its method in request_methods and a branch in
    // dispatch_request.
    return {{"capabilities",
             {{"positionEncoding", encoding_name(server.encoding)},
              {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
              {"documentSymbolProvider", true},
              {"hoverProvider", true},
              {"foldingRangeProvider", true},
              {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
              {"documentFormattingProvider", true},
              {"documentRangeFormattingProvider", true}}},
            {"serverInfo", {{"name", "blockcfg-lsp"}, {"version", BLOCKCFG_VERSION}}}};
}

void apply_change(lsp_document& document, position_encoding encoding, const json& change) {
    std::string replacement = change.at("text").get<std::string>();
    // A change with no range carries the whole new text.
    if (!change.contains("range")) {
        document.text = std::move(replacement);
        return;
    }
    // Built anew for each change, because a change's positions refer to the text the one before it
    // left. Both offsets are taken before the replace, which invalidates the view.
    document_view view(document.text, encoding);
    std::size_t from = view.offset(change["range"].at("start"));
    std::size_t to = view.offset(change["range"].at("end"));
    // A reversed range is put in order; otherwise `to - from` would wrap around to a huge count
    // and the replace would run to the end of the document.
    if (to < from) std::swap(from, to);
    document.text.replace(from, to - from, replacement);
}

// Builds the symbol of one block and, by recursion through the indices in `children`, of the
// blocks nested in it.
json symbol_of(const document_view& view, const outline& blocks, std::size_t index) {
    const outline_block& block = blocks.blocks[index];
    // A block that never closes extends to the end of the document; a closed one includes its
    // whole closing line.
    std::size_t end = block.close_at == outline_block::npos ? view.whole_text.size() : view.line_around(block.close_at).second;
    auto [opener_start, opener_end] = view.line_around(block.opener_at);
    json children = json::array();
    for (std::size_t child : block.children) children.push_back(symbol_of(view, blocks, child));
    // The protocol does not allow an empty symbol name, hence the placeholder. selectionRange has
    // to lie within range, which holds as both start at the opener's line.
    return {{"name", block.name.empty() ? std::string("(empty name)") : block.name},
            {"detail", block.opener},
            {"kind", block.level == 0 ? 12 : 2},  // a function, or a module for a nested block
            {"range", view.range(opener_start, end)},
            {"selectionRange", view.range(opener_start, opener_end)},
            {"children", children}};
}

json document_symbols(const lsp_server& server, const lsp_document& document) {
    document_view view(document.text, server.encoding);
    outline blocks = outline_of(document.text);
    json symbols = json::array();
    // Only the top-level functions start a tree; adding nested blocks here would list them twice.
    for (std::size_t function : blocks.functions) symbols.push_back(symbol_of(view, blocks, function));
    return symbols;
}

json folding_ranges(const lsp_server& server, const lsp_document& document) {
    document_view view(document.text, server.encoding);
    json ranges = json::array();
    // Goes through the flat list, so nested blocks fold too. An unclosed block has no end line to
    // offer and is skipped.
    for (const outline_block& block : outline_of(document.text).blocks)
        if (block.close_at != outline_block::npos)
            ranges.push_back({{"startLine", view.position(block.opener_at)["line"]},
                              {"endLine", view.position(block.close_at)["line"]}});
    return ranges;
}

json hover(const lsp_server& server, const lsp_document& document, const json& params) {
    document_view view(document.text, server.encoding);
    // Reduced to the start of its line, so hovering anywhere on an opener, '{' or '}' line works.
    // The comparison below is exact and thus needs the outline's offsets to be line starts as
    // well.
    std::size_t line_start = view.line_around(view.offset(params.at("position"))).first;
    for (const outline_block& block : outline_of(document.text).blocks) {
        if (line_start != block.opener_at && line_start != block.brace_at && line_start != block.close_at) continue;
        std::string text = "Block `" + block.name + "`, the console variable `" + block.name + "`";
        text += block.close_at == outline_block::npos ? " (the block never closes)"
                                                      : ":\n\n```\n" + definition_lines(block) + "\n```";
        auto [start, end] = view.line_around(line_start);
        return {{"contents", {{"kind", "markdown"}, {"value", text}}}, {"range", view.range(start, end)}};
    }
    // A null result is the protocol's way to say there is nothing to show.
    return nullptr;
}

// One CRLF anywhere is enough for inserted lines to use CRLF.
std::string line_break_of(std::string_view text) { return text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n"; }

// The edit that repairs a warning with one obvious repair, if it has one.
std::optional<std::pair<std::string, json>> quick_fix(const document_view& view, const diagnostic& d) {
    auto [start, end] = view.line_around(view.offset_at(d.where.line, 1));
    std::string_view line = view.text.substr(start, end - start);
    // Only spaces count as indentation; a tab stays at the front of `text`, which the tab repair
    // below depends on. On a line of spaces alone, `indent` is the whole line and `text` is empty.
    // In both cases `start + indent.size()` is where `text` begins.
    std::size_t text_at = line.find_first_not_of(' ');
    std::string_view text = text_at == std::string_view::npos ? std::string_view() : line.substr(text_at);
    std::string indent(line.substr(0, text_at == std::string_view::npos ? line.size() : text_at));
    auto edit = [&](std::size_t from, std::size_t to, std::string replacement) {
        return json{{"range", view.range(from, to)}, {"newText", std::move(replacement)}};
    };
    if (d.name == "detached-else" && !d.notes.empty()) {
        std::size_t detach = view.offset_at(d.notes[0].where.line, 1);
        std::size_t next = d.notes[0].where.line < view.lines.starts.size() ? view.lines.starts[d.notes[0].where.line]
                                                                             : view.text.size();
        return std::pair{std::string("Remove the line that detaches 'else'"), json::array({edit(detach, next, "")})};
    }
    if (d.name == "brace-statement") {
        // On a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, leaving `core`
        // empty.
        std::string_view core = text.substr(0, text.find_last_not_of(" \t") + 1);
        if (core.starts_with("}")) {
            std::string_view rest = core.substr(1);
            rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
            if (rest.starts_with("else")) {
                std::string_view after = rest.substr(4);
                after.remove_prefix(std::min(after.find_first_not_of(" \t"), after.size()));
                // Only '} else' and '} else {' are split; with anything more after the 'else' the
                // line is left alone.
                if (after.empty() || after == "{") {
                    std::string lines = "}";
                    std::string br = line_break_of(view.text);
                    lines += br + indent + "else";
                    if (!after.empty()) lines += br + indent + "{";
                    // The edit starts after the indentation, which the '}' keeps, and runs to the
                    // line's end, dropping trailing blanks. With two spaces of indentation, "  }
                    // else {" becomes "  }", "  else" and "  {".
                    return std::pair{std::string("Split '} else {' into lines of their own"),
                                     json::array({edit(start + indent.size(), end, lines)})};
                }
            }
        }
        if (text.starts_with('\t')) {
            // `blanks` is the brace's place within `text`. The whole run of tabs and spaces before
            // it becomes the leading spaces plus two: two spaces, a tab and '}' turn into four
            // spaces and '}'.
            std::size_t blanks = text.find_first_not_of(" \t");
            if (blanks != std::string_view::npos && (text[blanks] == '}' || text[blanks] == '{'))
                return std::pair{std::string("Replace the tab before '") + text[blanks] + "' by spaces",
                                 json::array({edit(start, start + indent.size() + blanks, indent + "  ")})};
        }
        return std::nullopt;
    }
    if (d.name == "keyword-space") {
        // 16 is the length of sp_sc_flow_while; any other keyword is taken to be 13 characters
        // long.
        std::size_t keyword_end = start + indent.size() + (text.starts_with("sp_sc_flow_while") ? 16 : 13);
        // A tab right after the keyword is replaced by the space; otherwise the range is empty and
        // the space is inserted.
        bool tab = keyword_end < end && view.text[keyword_end] == '\t';
        std::string word(text.substr(0, keyword_end - start - indent.size()));
        return std::pair{"Add the space after '" + word + "'",
                         json::array({edit(keyword_end, keyword_end + (tab ? 1 : 0), " ")})};
    }
    return std::nullopt;
}

json code_actions(const lsp_server& server, const std::string& uri, const lsp_document& document, const json& params) {
    document_view view(document.text, server.encoding);
    std::size_t from = view.offset(params.at("range").at("start"));
    std::size_t to = view.offset(params.at("range").at("end"));
    json actions = json::array();
    for (const diagnostic& d : diagnostics_of(view)) {
        if (d.level != severity::warning) continue;
        auto [start, end] = view.line_around(view.offset_at(d.where.line, 1));
        // Both ends count as touching, so a bare caret works: for a line from 10 to 25, a caret at
        // 25 still gets its fixes and one at 26 does not.
        if (end < from || start > to) continue;
        auto fix = quick_fix(view, d);
        if (!fix) continue;
        actions.push_back({{"title", fix->first},
                           {"kind", "quickfix"},
                           {"diagnostics", json::array({protocol_diagnostic(view, uri, d)})},
                           {"isPreferred", true},
                           {"edit", {{"changes", {{uri, fix->second}}}}}});
    }
    return actions;
}

// One edit per line whose indentation changes, limited to the lines that
// meet [from, to].
json formatting_edits(const lsp_server& server, const lsp_document& document, const json& params, bool whole) {
    int indent = 2;
    // An absent tabSize means 2; a given one is held within 0 to 16, so -4 becomes 0 and 40
    // becomes 16.
    if (params.contains("options") && params["options"].contains("tabSize"))
        indent = std::clamp(params["options"]["tabSize"].get<int>(), 0, 16);
    format_result formatted = format_source(document.text, indent);
    json edits = json::array();
    // A text the formatter fails on gets an empty list of edits, not an error, and so stays as it
    // is.
    if (formatted.failure || !formatted.changed) return edits;
    document_view view(document.text, server.encoding);
    // `range` is read only for range formatting, as the parameters for a whole document have none.
    std::size_t from = whole ? 0 : view.offset(params.at("range").at("start"));
    std::size_t to = whole ? document.text.size() : view.offset(params.at("range").at("end"));
    std::string_view before = document.text, after = formatted.text;
    // Walks the old and the new text in step, pairing lines by number, so it holds only while the
    // formatter neither adds nor removes lines. `at` is the offset in the old text, which all
    // edits refer to, so earlier edits never shift later ones.
    for (std::size_t at = 0; !before.empty();) {
        std::size_t old_end = std::min(before.find('\n'), before.size());
        std::size_t new_end = std::min(after.find('\n'), after.size());
        std::string_view old_line = before.substr(0, old_end), new_line = after.substr(0, new_end);
        if (old_line != new_line && at + old_end >= from && at <= to)
            edits.push_back({{"range", view.range(at, at + old_end)}, {"newText", std::string(new_line)}});
        // Steps over the '\n' as well, except on a last line without one: in "ab\ncd" the steps
        // are 3 and then 2.
        std::size_t step = std::min(old_end + 1, before.size());
        before.remove_prefix(step);
        after.remove_prefix(std::min(new_end + 1, after.size()));
        at += step;
    }
    return edits;
}

json dispatch_request(lsp_server& server, const std::string& method, const json& params) {
    if (method == "initialize") return initialize(server, params);
    if (method == "shutdown") {
        server.shut_down = true;
        return nullptr;
    }
    // `initialize` and `shutdown` are answered above because they name no document; each method
    // from here on needs an open one.
    lsp_document& document = document_of(server, params);
    std::string uri = params["textDocument"]["uri"].get<std::string>();
    if (method == "textDocument/documentSymbol") return document_symbols(server, document);
    if (method == "textDocument/foldingRange") return folding_ranges(server, document);
    if (method == "textDocument/hover") return hover(server, document, params);
    if (method == "textDocument/codeAction") return code_actions(server, uri, document, params);
    if (method == "textDocument/formatting") return formatting_edits(server, document, params, true);
    // What is left is textDocument/rangeFormatting, since handle_message lets only request_methods
    // through. A method added to that list without a branch above would end up here.
    return formatting_edits(server, document, params, false);
}

const char* const request_methods[] = {
    "initialize", "shutdown", "textDocument/documentSymbol", "textDocument/foldingRange", "textDocument/hover",
    "textDocument/codeAction", "textDocument/formatting", "textDocument/rangeFormatting",
};

void handle_notification(lsp_server& server, const std::string& method, const json& params,
                         std::vector<std::string>& out) {
    // Honoured before the lifecycle check, so a client can end the server without initializing it
    // or after shutdown.
    if (method == "exit") {
        server.exited = true;
        return;
    }
    // A notification cannot be answered, so one that comes too early or too late is dropped
    // silently.
    if (!server.initialized || server.shut_down) return;
    if (method == "textDocument/didOpen") {
        const json& item = params.at("textDocument");
        std::string uri = item.at("uri").get<std::string>();
        lsp_document& document = server.documents[uri];
        // Opening a uri again replaces its text and version.
        document = {item.at("text").get<std::string>(), item.value("version", 0LL)};
        out.push_back(dump(publish_diagnostics(server, uri, document)));
    } else if (method == "textDocument/didChange") {
        lsp_document& document = document_of(server, params);
        std::string uri = params["textDocument"]["uri"].get<std::string>();
        // Applied in the order sent, with a single publication after the last one.
        for (const json& change : params.at("contentChanges")) apply_change(document, server.encoding, change);
        // A client that sends no version still gets an increasing one.
        document.version = params["textDocument"].value("version", document.version + 1);
        out.push_back(dump(publish_diagnostics(server, uri, document)));
    } else if (method == "textDocument/didClose") {
        std::string uri = params.at("textDocument").at("uri").get<std::string>();
        server.documents.erase(uri);
        // Publishing an empty list makes the editor clear the closed document's warnings. Erasing
        // a uri that is not open does nothing.
        out.push_back(dump({{"jsonrpc", "2.0"},
                            {"method", "textDocument/publishDiagnostics"},
                            {"params", {{"uri", uri}, {"diagnostics", json::array()}}}}));
    }
    // Other notifications ($/cancelRequest, initialized, $/setTrace, ...) need nothing.
}

}  // namespace

// There is no message to take an id from, so the reply carries a null one.
std::string frame_error(std::string_view why) {
    return dump(error_response(nullptr, parse_error, "Parse error: " + std::string(why)));
}

std::vector<std::string> handle_message(lsp_server& server, std::string_view body) {
    std::vector<std::string> out;
    // With exceptions turned off, a parse failure gives a discarded value instead of throwing.
    json message = json::parse(body, nullptr, false);
    if (message.is_discarded()) {
        out.push_back(frame_error("the body is not JSON"));
        return out;
    }
    // Read before the checks below so that their errors can still name the request. An id that is
    // neither an integer nor a string becomes null.
    json id = message.is_object() && message.contains("id") && (message["id"].is_number_integer() || message["id"].is_string())
                  ? message["id"]
                  : json(nullptr);
    // value() throws on anything but an object, so is_object has to be tested first.
    if (!message.is_object() || message.value("jsonrpc", json()) != "2.0") {
        out.push_back(dump(error_response(id, invalid_request, "Invalid Request: not a JSON-RPC 2.0 message")));
        return out;
    }
    if (!message.contains("method")) return out;  // a response to nothing the server asked
    // An id that is present yet null here had a type that is not accepted, so the message is
    // refused instead of being taken for a notification.
    if (!message["method"].is_string() || (message.contains("id") && id.is_null()) ||
        (message.contains("params") && !message["params"].is_object() && !message["params"].is_array() &&
         !message["params"].is_null())) {
        out.push_back(dump(error_response(id, invalid_request, "Invalid Request")));
        return out;
    }
    std::string method = message["method"].get<std::string>();
    // Absent and null parameters become an empty object, so a feature that needs a member fails in
    // at() with an error the catch below reports. An array passes the check above and fails the
    // same way.
    json params = message.contains("params") && !message["params"].is_null() ? message["params"] : json::object();
    bool is_request = message.contains("id");
    try {
        if (!is_request) {
            handle_notification(server, method, params, out);
            return out;
        }
        // Tested before the lifecycle, so an unknown method gets method_not_found even when the
        // server is not initialized.
        bool known = std::find(std::begin(request_methods), std::end(request_methods), method) != std::end(request_methods);
        if (!known)
            out.push_back(dump(error_response(id, method_not_found, "Method not found: " + method)));
        else if (!server.initialized && method != "initialize")
            out.push_back(dump(error_response(id, server_not_initialized, "Server not initialized")));
        else if (server.shut_down)
            out.push_back(dump(error_response(id, invalid_request, "The server is shut down")));
        else
            out.push_back(dump(result_response(id, dispatch_request(server, method, params))));
    } catch (const bad_params& error) {
        // Notifications run inside this try as well, and JSON-RPC forbids answering them, so their
        // errors end here.
        if (is_request) out.push_back(dump(error_response(id, invalid_params, error.message)));
    } catch (const json::exception& error) {
        // Covers the missing keys and wrong types that at() and get() throw on.
        if (is_request) out.push_back(dump(error_response(id, invalid_params, std::string("Invalid params: ") + error.what())));
    }
    return out;
}
