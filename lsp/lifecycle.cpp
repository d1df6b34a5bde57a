// Initialize, shutdown and exit, and document sync.
#include "lsp/features.h"

#include "lsp/file_uris.h"
#include "platform/platform.h"
#include "version.h"

namespace {

// The encodings the client offers, in its order of preference.
position_encoding negotiate(const json& params) {
    const json* offered = nullptr;
    if (params.contains("capabilities") && params["capabilities"].contains("general") &&
        params["capabilities"]["general"].contains("positionEncodings"))
        offered = &params["capabilities"]["general"]["positionEncodings"];
    if (offered && offered->is_array())
        for (const json& name : *offered) {
            if (name == "utf-8") return position_encoding::utf8;
            if (name == "utf-32") return position_encoding::utf32;
            if (name == "utf-16") return position_encoding::utf16;
        }
    return position_encoding::utf16;
}

const char* encoding_name(position_encoding e) {
    return e == position_encoding::utf8 ? "utf-8" : e == position_encoding::utf16 ? "utf-16" : "utf-32";
}

}  // namespace

json initialize(lsp_server& server, const json& params) {
    if (server.initialized) throw invalid_request{"initialize came twice"};
    server.encoding = negotiate(params);
    if (params.contains("initializationOptions")) apply_settings(server, params["initializationOptions"]);
    server.initialized = true;
    return {{"capabilities",
             {{"positionEncoding", encoding_name(server.encoding)},
              {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
              {"documentSymbolProvider", true},
              {"hoverProvider", true},
              {"foldingRangeProvider", true},
              {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
              {"documentFormattingProvider", true},
              {"documentRangeFormattingProvider", true},
              {"executeCommandProvider", {{"commands", {translate_command}}}}}},
            {"serverInfo", {{"name", "blockcfg-lsp"}, {"version", BLOCKCFG_VERSION}}}};
}

json shutdown(lsp_server& server, const json&) {
    server.shut_down = true;
    return nullptr;
}

void exit_notification(lsp_server& server, const json&, std::vector<std::string>&) { server.exited = true; }

namespace {

// Whether the file a document stands for begins with a byte order mark.
bool file_begins_with_byte_order_mark(const std::string& uri) {
    std::optional<std::string> path = path_of_uri(uri);
    platform::source_file file;
    if (!path || !platform::open_source(*path, file)) return false;
    char first[3] = {};
    std::size_t got = 0;
    if (file.regular)
        for (std::ptrdiff_t n; got < 3 && (n = platform::read_source(file, first + got, 3 - got)) > 0;)
            got += static_cast<std::size_t>(n);
    platform::close_source(file);
    return got == 3 && std::string_view(first, 3) == "\xEF\xBB\xBF";
}

}  // namespace

void did_open(lsp_server& server, const json& params, std::vector<std::string>& out) {
    const json& item = params.at("textDocument");
    std::string uri = item.at("uri").get<std::string>();
    // Read whole before the document is opened: a didOpen without its text
    // opens nothing.
    lsp_document opened{item.at("text").get<std::string>(),
                        item.contains("version") ? integer_at(item, "version", -uinteger_max - 1, uinteger_max) : 0};
    opened.hidden_byte_order_mark = file_begins_with_byte_order_mark(uri);
    lsp_document& document = server.documents[uri] = std::move(opened);
    out.push_back(dump(publish_diagnostics(server, uri, document)));
}

void did_change(lsp_server& server, const json& params, std::vector<std::string>& out) {
    lsp_document& document = document_of(server.documents, params);
    const json& item = params["textDocument"];
    long long version = item.contains("version") ? integer_at(item, "version", -uinteger_max - 1, uinteger_max)
                                                 : document.version + 1;
    for (const json& change : params.at("contentChanges")) apply_change(document, server.encoding, change);
    document.version = version;
    out.push_back(dump(publish_diagnostics(server, document_uri(params), document)));
}

// A save may have added or dropped the mark.
void did_save(lsp_server& server, const json& params, std::vector<std::string>& out) {
    lsp_document& document = document_of(server.documents, params);
    std::string uri = document_uri(params);
    document.hidden_byte_order_mark = file_begins_with_byte_order_mark(uri);
    out.push_back(dump(publish_diagnostics(server, uri, document)));
}

void did_close(lsp_server& server, const json& params, std::vector<std::string>& out) {
    std::string uri = document_uri(params);
    server.documents.erase(uri);
    out.push_back(dump({{"jsonrpc", "2.0"},
                        {"method", "textDocument/publishDiagnostics"},
                        {"params", {{"uri", uri}, {"diagnostics", json::array()}}}}));
}
