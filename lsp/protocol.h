#pragma once

// The Language Server Protocol's messages that the server takes and gives,
// as plain structs named as the protocol names them. The features take and
// return these and never see JSON; protocol_json.h converts them, and the
// dispatcher (dispatch.cpp) is the one place that reads and writes JSON.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// ---- Constants of the protocol

enum class diagnostic_severity { error = 1, warning = 2, information = 3, hint = 4 };

enum class symbol_kind { module = 2, function = 12, string = 15 };

enum class completion_item_kind { function = 3, variable = 6, keyword = 14, snippet = 15 };

enum class text_document_sync_kind { none = 0, full = 1, incremental = 2 };

enum class error_code {
    parse_error = -32700,
    invalid_request = -32600,
    method_not_found = -32601,
    invalid_params = -32602,
    server_not_initialized = -32002,
    request_failed = -32803,
};

// ---- Basic structures

struct lsp_position {
    std::size_t line = 0;       // from 0
    std::size_t character = 0;  // from 0, in the negotiated encoding

    bool operator==(const lsp_position&) const = default;
};

struct lsp_range {
    lsp_position start;
    lsp_position end;
};

struct lsp_location {
    std::string uri;
    lsp_range range;
};

struct text_document_identifier {
    std::string uri;
};

struct lsp_text_edit {
    lsp_range range;
    std::string new_text;
};

// ---- Diagnostics

struct diagnostic_related_information {
    lsp_location location;
    std::string message;
};

struct lsp_diagnostic {
    lsp_range range;
    diagnostic_severity severity = diagnostic_severity::error;
    std::optional<std::string> code;
    std::optional<std::string> code_description;  // the address of the code's page: codeDescription.href
    std::string source = "blockcfg-check";
    std::string message;
    std::vector<diagnostic_related_information> related_information;  // left out when empty
};

struct publish_diagnostics_params {
    std::string uri;
    std::optional<long long> version;
    std::vector<lsp_diagnostic> diagnostics;
};

// ---- Lifecycle

struct initialize_result {
    // The server capabilities announced (hoverProvider, textDocumentSync,
    // ...), those of the methods the server has, each written with its
    // options below.
    std::vector<std::string> capabilities;
    std::string position_encoding;
    text_document_sync_kind change = text_document_sync_kind::incremental;
    std::vector<std::string> code_action_kinds;
    std::vector<std::string> commands;
    std::vector<std::string> token_types;  // the semantic tokens' legend
    std::vector<std::string> token_modifiers;
    std::string server_name;
    std::string server_version;
};

// ---- Document sync

struct text_document_item {
    std::string uri;
    std::string text;
    std::optional<long long> version;
};

struct did_open_params {
    text_document_item text_document;
};

struct text_document_content_change {
    std::optional<lsp_range> range;  // none: the whole text
    std::string text;
};

struct did_change_params {
    text_document_identifier text_document;
    std::optional<long long> version;
    std::vector<text_document_content_change> content_changes;
};

struct did_save_params {
    text_document_identifier text_document;
};

struct did_close_params {
    text_document_identifier text_document;
};

// ---- Requests on a document

struct document_params {  // documentSymbol, foldingRange
    text_document_identifier text_document;
};

struct text_document_position_params {  // hover
    text_document_identifier text_document;
    lsp_position position;
};

struct code_action_params {
    text_document_identifier text_document;
    lsp_range range;
};

struct formatting_params {
    text_document_identifier text_document;
};

struct range_formatting_params {
    text_document_identifier text_document;
    lsp_range range;
};

struct document_symbol {
    std::string name;
    std::optional<std::string> detail;
    symbol_kind kind = symbol_kind::function;
    lsp_range range;
    lsp_range selection_range;
    std::optional<std::vector<document_symbol>> children;
};

struct folding_range {
    std::size_t start_line = 0;
    std::size_t end_line = 0;
};

struct markup_content {
    std::string kind = "markdown";
    std::string value;
};

struct hover_result {
    markup_content contents;
    lsp_range range;
};

struct workspace_edit {
    std::map<std::string, std::vector<lsp_text_edit>> changes;  // by URI
};

// ---- Names: definition, references, highlight, rename

struct reference_params {
    text_document_identifier text_document;
    lsp_position position;
    bool include_declaration = true;  // context.includeDeclaration
};

struct document_highlight {
    lsp_range range;
    int kind = 2;  // 2: read (a call), 3: write (the header that defines it)
};

struct prepare_rename_result {
    lsp_range range;
    std::string placeholder;
};

struct rename_params {
    text_document_identifier text_document;
    lsp_position position;
    std::string new_name;
};

// ---- Completion, hints, tokens and the workspace's symbols

struct completion_item {
    std::string label;
    completion_item_kind kind = completion_item_kind::function;
    std::optional<std::string> detail;
    std::optional<std::string> insert_text;
    bool snippet = false;  // insertTextFormat 2, with insertTextMode adjustIndentation
};

struct completion_list {
    bool is_incomplete = false;
    std::vector<completion_item> items;
};

struct inlay_hint_params {
    text_document_identifier text_document;
    lsp_range range;
};

struct inlay_hint {
    lsp_position position;
    std::string label;
};

struct semantic_tokens {
    std::vector<std::uint32_t> data;  // five numbers a token, each place relative to the one before
};

struct workspace_symbol_params {
    std::string query;
};

struct symbol_information {
    std::string name;
    symbol_kind kind = symbol_kind::function;
    lsp_location location;
    std::string container_name;  // the script
};

struct file_event {
    std::string uri;
    int type = 2;  // 1 created, 2 changed, 3 deleted
};

struct did_change_watched_files_params {
    std::vector<file_event> changes;
};

struct code_action {
    std::string title;
    std::string kind = "quickfix";
    std::vector<lsp_diagnostic> diagnostics;
    bool is_preferred = false;
    workspace_edit edit;
};

// ---- Workspace

// The settings a client may give, in initializationOptions or under
// "blockcfg" in didChangeConfiguration; a setting left out keeps its value.
struct blockcfg_settings {
    std::optional<std::string> exec_prefix;
    std::optional<std::string> output_prefix;
    std::optional<std::string> diagnostic_reference;   // "diagnosticReference"
    std::optional<bool> inlay_hints;                   // "inlayHints": false hides the blocks' names
    std::optional<std::vector<std::string>> warnings;  // "warnings": -W flags, as on the command line
};

struct initialize_params {
    std::vector<std::string> position_encodings;  // general.positionEncodings, in the client's order
    blockcfg_settings initialization_options;
    std::vector<std::string> folders;         // workspaceFolders' URIs, or rootUri
    bool code_description_support = false;    // textDocument.publishDiagnostics.codeDescriptionSupport
    bool watched_files_registration = false;  // workspace.didChangeWatchedFiles.dynamicRegistration
};

struct did_change_configuration_params {
    std::optional<blockcfg_settings> settings;
};

// workspace/executeCommand with "blockcfg.translate": its one argument is
// the file's URI, alone or with prefixes for this run.
struct execute_command_params {
    std::string command;
    std::string uri;
    blockcfg_settings settings;
};

struct translation_failure_place {
    std::string message;
    std::optional<lsp_range> range;
};

struct translation_result {
    std::string uri;
    bool started = false;
    int status = -1;
    std::string output;
    std::string message;
    std::optional<std::vector<std::string>> files;  // after a translation that succeeded
    bool failed = false;  // then `failure` says where, or is null where the checker found nothing
    std::optional<translation_failure_place> failure;
};
