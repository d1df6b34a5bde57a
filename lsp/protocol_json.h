#pragma once

// The protocol's structs to and from JSON, as nlohmann::json finds them:
// a request's parameters are read whole before any feature runs, and a
// parameter that is missing or of the wrong type throws a bad_params that
// names the field, which the dispatcher answers with InvalidParams. Settings and capabilities the server does not need
// are read leniently: what is not as expected is left out.

#include <nlohmann/json.hpp>

#include "lsp/protocol.h"

// The integer `key` of `object`, refused (bad_params) unless it is a JSON
// integer within [low, high], the protocol's integer and uinteger ranges.
long long integer_at(const nlohmann::json& object, const char* key, long long low, long long high);
constexpr long long uinteger_max = 2147483647;

void from_json(const nlohmann::json& j, lsp_position& p);
void from_json(const nlohmann::json& j, lsp_range& r);
void from_json(const nlohmann::json& j, text_document_identifier& t);
void from_json(const nlohmann::json& j, initialize_params& p);
void from_json(const nlohmann::json& j, did_open_params& p);
void from_json(const nlohmann::json& j, did_change_params& p);
void from_json(const nlohmann::json& j, did_save_params& p);
void from_json(const nlohmann::json& j, did_close_params& p);
void from_json(const nlohmann::json& j, document_params& p);
void from_json(const nlohmann::json& j, text_document_position_params& p);
void from_json(const nlohmann::json& j, code_action_params& p);
void from_json(const nlohmann::json& j, formatting_params& p);
void from_json(const nlohmann::json& j, range_formatting_params& p);
void from_json(const nlohmann::json& j, did_change_configuration_params& p);
void from_json(const nlohmann::json& j, execute_command_params& p);
void from_json(const nlohmann::json& j, reference_params& p);
void from_json(const nlohmann::json& j, rename_params& p);
void from_json(const nlohmann::json& j, inlay_hint_params& p);
void from_json(const nlohmann::json& j, workspace_symbol_params& p);
void from_json(const nlohmann::json& j, did_change_watched_files_params& p);

void to_json(nlohmann::json& j, const lsp_position& p);
void to_json(nlohmann::json& j, const lsp_range& r);
void to_json(nlohmann::json& j, const lsp_text_edit& e);
void to_json(nlohmann::json& j, const lsp_diagnostic& d);
void to_json(nlohmann::json& j, const publish_diagnostics_params& p);
void to_json(nlohmann::json& j, const initialize_result& r);
void to_json(nlohmann::json& j, const document_symbol& s);
void to_json(nlohmann::json& j, const folding_range& f);
void to_json(nlohmann::json& j, const hover_result& h);
void to_json(nlohmann::json& j, const code_action& a);
void to_json(nlohmann::json& j, const translation_result& r);
void to_json(nlohmann::json& j, const lsp_location& l);
void to_json(nlohmann::json& j, const document_highlight& h);
void to_json(nlohmann::json& j, const prepare_rename_result& r);
void to_json(nlohmann::json& j, const workspace_edit& e);
void to_json(nlohmann::json& j, const completion_item& c);
void to_json(nlohmann::json& j, const completion_list& l);
void to_json(nlohmann::json& j, const inlay_hint& h);
void to_json(nlohmann::json& j, const semantic_tokens& t);
void to_json(nlohmann::json& j, const symbol_information& s);
