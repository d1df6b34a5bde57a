#pragma once

// What the server does for each method of the protocol: the handlers that
// the dispatcher's table names. Each takes the method's parameters and
// returns its result, as the protocol's structs; a notification's result
// is the diagnostics it publishes: of the document it is about, and, where
// the workspace's scripts are checked together, of each script whose
// diagnostics it changed.

#include <optional>
#include <string>
#include <vector>

#include "lsp/protocol.h"
#include "lsp/server.h"

using published = std::vector<publish_diagnostics_params>;

// Lifecycle.
initialize_result initialize(lsp_server& server, const initialize_params& params);
void shutdown(lsp_server& server);
void exit_notification(lsp_server& server);
// After initialized: whether to ask the client to watch the scripts.
bool initialized_notification(lsp_server& server);

// Document sync, each followed by the document's diagnostics.
published did_open(lsp_server& server, const did_open_params& params);
published did_change(lsp_server& server, const did_change_params& params);
published did_save(lsp_server& server, const did_save_params& params);
published did_close(lsp_server& server, const did_close_params& params);
published did_change_watched_files(lsp_server& server, const did_change_watched_files_params& params);

// The checker's diagnostics of the document's analysis, as the protocol
// carries them.
publish_diagnostics_params publish_diagnostics(lsp_server& server, const std::string& uri, lsp_document& document);
// After a change of the document at `uri` (or of a file of the workspace):
// its diagnostics, and those of every other script whose diagnostics
// changed with it; with `only`, the scripts whose diagnostics can have
// changed, the others not looked at.
published publish_changed(lsp_server& server, const std::string& uri, const std::vector<std::string>* only = nullptr);
// After the warnings' settings changed: every script whose diagnostics now
// show otherwise.
published publish_everywhere(lsp_server& server);

// Requests on one document.
std::vector<document_symbol> document_symbols(lsp_server& server, const document_params& params);
std::vector<folding_range> folding_ranges(lsp_server& server, const document_params& params);
std::optional<hover_result> hover(lsp_server& server, const text_document_position_params& params);
std::vector<code_action> code_actions(lsp_server& server, const code_action_params& params);
std::vector<lsp_text_edit> formatting(lsp_server& server, const formatting_params& params);
std::vector<lsp_text_edit> range_formatting(lsp_server& server, const range_formatting_params& params);

// Names across the workspace's scripts: a call's function or block, every
// call of a function, renaming one everywhere.
std::vector<lsp_location> definition(lsp_server& server, const text_document_position_params& params);
std::vector<lsp_location> references(lsp_server& server, const reference_params& params);
std::vector<document_highlight> document_highlights(lsp_server& server, const text_document_position_params& params);
std::optional<prepare_rename_result> prepare_rename(lsp_server& server, const text_document_position_params& params);
workspace_edit rename_symbol(lsp_server& server, const rename_params& params);
std::vector<symbol_information> workspace_symbols(lsp_server& server, const workspace_symbol_params& params);

// What an editor shows as the writer types and reads.
completion_list completion(lsp_server& server, const text_document_position_params& params);
std::vector<inlay_hint> inlay_hints(lsp_server& server, const inlay_hint_params& params);
semantic_tokens semantic_tokens_full(lsp_server& server, const document_params& params);
// The semantic tokens' legend, in the order their numbers count.
std::vector<std::string> token_types();
std::vector<std::string> token_modifiers();

// Translation of the saved file, by the translator itself.
constexpr const char* translate_command = "blockcfg.translate";
translation_result execute_command(lsp_server& server, const execute_command_params& params);
published did_change_configuration(lsp_server& server, const did_change_configuration_params& params);
// The client's settings, from initializationOptions or the configuration.
void apply_settings(lsp_server& server, const blockcfg_settings& settings);
