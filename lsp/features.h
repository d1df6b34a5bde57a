#pragma once

// What the server does for each method of the protocol: the handlers that
// the dispatcher's table names. Each takes the method's parameters and
// returns its result, as the protocol's structs; a notification's result
// is the diagnostics it publishes, if any.

#include <optional>
#include <string>
#include <vector>

#include "lsp/protocol.h"
#include "lsp/server.h"

using published = std::optional<publish_diagnostics_params>;

// Lifecycle.
initialize_result initialize(lsp_server& server, const initialize_params& params);
void shutdown(lsp_server& server);
void exit_notification(lsp_server& server);

// Document sync, each followed by the document's diagnostics.
published did_open(lsp_server& server, const did_open_params& params);
published did_change(lsp_server& server, const did_change_params& params);
published did_save(lsp_server& server, const did_save_params& params);
published did_close(lsp_server& server, const did_close_params& params);

// The checker's diagnostics of the document's analysis, as the protocol
// carries them.
publish_diagnostics_params publish_diagnostics(lsp_server& server, const std::string& uri, lsp_document& document);

// Requests on one document.
std::vector<document_symbol> document_symbols(lsp_server& server, const document_params& params);
std::vector<folding_range> folding_ranges(lsp_server& server, const document_params& params);
std::optional<hover_result> hover(lsp_server& server, const text_document_position_params& params);
std::vector<code_action> code_actions(lsp_server& server, const code_action_params& params);
std::vector<lsp_text_edit> formatting(lsp_server& server, const formatting_params& params);
std::vector<lsp_text_edit> range_formatting(lsp_server& server, const range_formatting_params& params);

// Translation of the saved file, by the translator itself.
constexpr const char* translate_command = "blockcfg.translate";
translation_result execute_command(lsp_server& server, const execute_command_params& params);
published did_change_configuration(lsp_server& server, const did_change_configuration_params& params);
// The client's settings, from initializationOptions or the configuration.
void apply_settings(lsp_server& server, const blockcfg_settings& settings);
