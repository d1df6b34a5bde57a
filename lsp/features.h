#pragma once

// What the server does for each method of the protocol: the handlers that
// the method table names. A request's handler returns its result; a
// notification's adds the messages it sends to `out`.

#include <string>
#include <vector>

#include "check/diagnostic.h"
#include "lsp/server.h"

// A request that may not come now: InvalidRequest.
struct invalid_request {
    std::string message;
};

// Lifecycle.
json initialize(lsp_server& server, const json& params);
json shutdown(lsp_server& server, const json& params);
void exit_notification(lsp_server& server, const json& params, std::vector<std::string>& out);

// Document sync, each followed by the document's diagnostics.
void did_open(lsp_server& server, const json& params, std::vector<std::string>& out);
void did_change(lsp_server& server, const json& params, std::vector<std::string>& out);
void did_save(lsp_server& server, const json& params, std::vector<std::string>& out);
void did_close(lsp_server& server, const json& params, std::vector<std::string>& out);

// The checker's diagnostics, as the protocol carries them.
// At most max_published of them, and how many more there are.
constexpr std::size_t max_published = 2000;
check_result diagnostics_of(const document_view& view, bool hidden_byte_order_mark = false);
json protocol_diagnostic(const document_view& view, const std::string& uri, const diagnostic& d);
json publish_diagnostics(const lsp_server& server, const std::string& uri, const lsp_document& document);

// Requests on one document.
json document_symbols(lsp_server& server, const json& params);
json folding_ranges(lsp_server& server, const json& params);
json hover(lsp_server& server, const json& params);
json code_actions(lsp_server& server, const json& params);
json formatting(lsp_server& server, const json& params);
json range_formatting(lsp_server& server, const json& params);

// Translation of the saved file, by the translator itself.
constexpr const char* translate_command = "blockcfg.translate";
json execute_command(lsp_server& server, const json& params);
void did_change_configuration(lsp_server& server, const json& params, std::vector<std::string>& out);
// The client's settings, from initializationOptions or the configuration.
void apply_settings(lsp_server& server, const json& settings);

std::string dump(const json& value);
