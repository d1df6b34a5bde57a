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
    lsp_document& document = server.documents[uri];
    document = {item.at("text").get<std::string>(), item.value("version", 0LL)};
    out.push_back(dump(publish_diagnostics(server, uri, document)));
}

void did_change(lsp_server& server, const json& params, std::vector<std::string>& out) {
    lsp_document& document = document_of(server.documents, params);
    for (const json& change : params.at("contentChanges")) apply_change(document, server.encoding, change);
    document.version = params["textDocument"].value("version", document.version + 1);
    out.push_back(dump(publish_diagnostics(server, document_uri(params), document)));
}

void did_close(lsp_server& server, const json& params, std::vector<std::string>& out) {
    std::string uri = document_uri(params);
    server.documents.erase(uri);
    out.push_back(dump({{"jsonrpc", "2.0"},
                        {"method", "textDocument/publishDiagnostics"},
                        {"params", {{"uri", uri}, {"diagnostics", json::array()}}}}));
}
