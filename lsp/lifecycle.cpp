// Initialize, shutdown and exit, and document sync.
#include "lsp/features.h"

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
    server.initialized = true;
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

json shutdown(lsp_server& server, const json&) {
    server.shut_down = true;
    return nullptr;
}

void exit_notification(lsp_server& server, const json&, std::vector<std::string>&) { server.exited = true; }

void did_open(lsp_server& server, const json& params, std::vector<std::string>& out) {
    const json& item = params.at("textDocument");
    std::string uri = item.at("uri").get<std::string>();
    // Read whole before the document is opened: a didOpen without its text
    // opens nothing.
    lsp_document opened{item.at("text").get<std::string>(),
                        item.contains("version") ? integer_at(item, "version", -uinteger_max - 1, uinteger_max) : 0};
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

void did_close(lsp_server& server, const json& params, std::vector<std::string>& out) {
    std::string uri = document_uri(params);
    server.documents.erase(uri);
    out.push_back(dump({{"jsonrpc", "2.0"},
                        {"method", "textDocument/publishDiagnostics"},
                        {"params", {{"uri", uri}, {"diagnostics", json::array()}}}}));
}
