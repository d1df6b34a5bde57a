/*
 * Requests and notifications alike pass through send, which dumps the message to text for
 * handle_message and parses each string it returns, so the server's own JSON parsing is exercised
 * without framing.
 */
#pragma once

// A client of the language server in-process, for the tests: messages in,
// the replies parsed.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lsp/server.h"

namespace lsp_client {

using json = nlohmann::json;

inline std::vector<json> send(lsp_server& server, const json& message) {
    std::vector<json> replies;
    for (const std::string& reply : handle_message(server, message.dump())) replies.push_back(json::parse(reply));
    return replies;
}

// Returns the first reply only; a test that expects more, such as a window/showMessage after the
// result, must use send.
inline json request(lsp_server& server, int id, const std::string& method, json params) {
    std::vector<json> replies = send(server, {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    EXPECT_GE(replies.size(), 1u);
    // EXPECT_GE does not stop the test, so an empty list must not be indexed.
    return replies.empty() ? json() : replies[0];
}

// Before initialize, a request such as hover is answered with error -32002.
inline lsp_server initialized(json capabilities = json::object()) {
    lsp_server server;
    request(server, 0, "initialize", {{"capabilities", capabilities}});
    return server;
}

inline json position(std::size_t line, std::size_t character) { return {{"line", line}, {"character", character}}; }

// The publications a notification gave, by URI.
inline std::vector<json> notify(lsp_server& server, const std::string& method, json params) {
    // Without an id, JSON-RPC takes the message as a notification, which gets no response of its
    // own.
    return send(server, {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

inline std::vector<json> open_document(lsp_server& server, const std::string& uri, const std::string& text) {
    return notify(server, "textDocument/didOpen",
                  {{"textDocument", {{"uri", uri}, {"languageId", "blockcfg"}, {"version", 1}, {"text", text}}}});
}

}  // namespace lsp_client
