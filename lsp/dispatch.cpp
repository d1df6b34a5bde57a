// The JSON-RPC envelope: what makes a message a request or a notification,
// the error answers, and the one table of methods, which reads each
// method's parameters into the protocol's structs, calls its feature and
// writes what it returns.
#include <algorithm>
#include <iterator>
#include <new>
#include <optional>
#include <type_traits>

#include "lsp/errors.h"
#include "lsp/features.h"
#include "lsp/protocol_json.h"
#include "lsp/protocol_text.h"
#include "syntax/diagnostics.h"

using json = nlohmann::json;

namespace {

std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

json error_response(const json& id, error_code code, const std::string& message) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", static_cast<int>(code)}, {"message", message}}}};
}

json result_response(const json& id, json result) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

json notification(const char* method, json params) {
    return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

using request_handler = json (*)(lsp_server&, const json&);
// A request whose result is written as JSON text at once (see protocol_text).
using text_request_handler = std::string (*)(lsp_server&, const json&);
using notification_handler = published (*)(lsp_server&, const json&);

// A feature's result as JSON: null for none.
template <class T>
json result_json(const T& result) {
    return result;
}
template <class T>
json result_json(const std::optional<T>& result) {
    return result ? json(*result) : json(nullptr);
}

// The adapters between the table and the features: the parameters are read
// whole before the feature runs.
template <class Params, auto feature>
json request(lsp_server& server, const json& params) {
    return result_json(feature(server, params.get<Params>()));
}

template <class Params, auto feature>
std::string request_text(lsp_server& server, const json& params) {
    std::string text;
    write_json(text, feature(server, params.get<Params>()));
    return text;
}

template <class Params, auto feature>
published notify(lsp_server& server, const json& params) {
    return feature(server, params.get<Params>());
}

struct method {
    std::string_view name;
    request_handler request = nullptr;            // for a request
    text_request_handler text_request = nullptr;  // for a request answered as text
    notification_handler notification = nullptr;  // for a notification
    std::string_view capability{};                // the server capability that announces it, if one does
    std::string_view feature{};                   // what it gives a writer, as --help and the packages say
};

json initialize_request(lsp_server& server, const json& params);

// The one list of what the server does: initialize announces the
// capabilities of its rows, and --help, the editor packages, the
// end-to-end test and the playground are tested against it. Notifications
// not listed ($/cancelRequest, initialized, $/setTrace, ...) need nothing.
constexpr method methods[] = {
    {.name = "initialize", .request = initialize_request},
    {.name = "shutdown",
     .request = [](lsp_server& server, const json&) -> json {
         shutdown(server);
         return nullptr;
     }},
    {.name = "exit",
     .notification = [](lsp_server& server, const json&) -> published {
         exit_notification(server);
         return {};
     }},
    {.name = "initialized",
     .notification = [](lsp_server& server, const json&) -> published {
         server.watch_request_due = initialized_notification(server);
         return {};
     }},
    {.name = "textDocument/didOpen",
     .notification = notify<did_open_params, did_open>,
     .capability = "textDocumentSync",
     .feature = "diagnostics"},
    {.name = "textDocument/didChange",
     .notification = notify<did_change_params, did_change>,
     .capability = "textDocumentSync"},
    {.name = "textDocument/didSave",
     .notification = notify<did_save_params, did_save>,
     .capability = "textDocumentSync"},
    {.name = "textDocument/didClose",
     .notification = notify<did_close_params, did_close>,
     .capability = "textDocumentSync"},
    {.name = "textDocument/documentSymbol",
     .text_request = request_text<document_params, document_symbols>,
     .capability = "documentSymbolProvider",
     .feature = "outline"},
    {.name = "textDocument/foldingRange",
     .text_request = request_text<document_params, folding_ranges>,
     .capability = "foldingRangeProvider",
     .feature = "folding"},
    {.name = "textDocument/hover",
     .request = request<text_document_position_params, hover>,
     .capability = "hoverProvider",
     .feature = "hover"},
    {.name = "textDocument/codeAction",
     .request = request<code_action_params, code_actions>,
     .capability = "codeActionProvider",
     .feature = "quick fixes"},
    {.name = "textDocument/formatting",
     .request = request<formatting_params, formatting>,
     .capability = "documentFormattingProvider",
     .feature = "formatting"},
    {.name = "textDocument/rangeFormatting",
     .request = request<range_formatting_params, range_formatting>,
     .capability = "documentRangeFormattingProvider"},
    {.name = "textDocument/definition",
     .request = request<text_document_position_params, definition>,
     .capability = "definitionProvider",
     .feature = "go to definition"},
    {.name = "textDocument/references",
     .request = request<reference_params, references>,
     .capability = "referencesProvider",
     .feature = "references"},
    {.name = "textDocument/documentHighlight",
     .request = request<text_document_position_params, document_highlights>,
     .capability = "documentHighlightProvider",
     .feature = "highlights"},
    {.name = "textDocument/prepareRename", .request = request<text_document_position_params, prepare_rename>},
    {.name = "textDocument/rename",
     .request = request<rename_params, rename_symbol>,
     .capability = "renameProvider",
     .feature = "rename"},
    {.name = "textDocument/completion",
     .request = request<text_document_position_params, completion>,
     .capability = "completionProvider",
     .feature = "completion"},
    {.name = "textDocument/inlayHint",
     .request = request<inlay_hint_params, inlay_hints>,
     .capability = "inlayHintProvider",
     .feature = "block names"},
    {.name = "textDocument/semanticTokens/full",
     .request = request<document_params, semantic_tokens_full>,
     .capability = "semanticTokensProvider",
     .feature = "semantic tokens"},
    {.name = "workspace/symbol",
     .request = request<workspace_symbol_params, workspace_symbols>,
     .capability = "workspaceSymbolProvider",
     .feature = "workspace symbols"},
    {.name = "workspace/didChangeWatchedFiles",
     .notification = notify<did_change_watched_files_params, did_change_watched_files>},
    {.name = "workspace/executeCommand",
     .request = request<execute_command_params, execute_command>,
     .capability = "executeCommandProvider",
     .feature = "translation"},
    {.name = "workspace/didChangeConfiguration",
     .notification = notify<did_change_configuration_params, did_change_configuration>},
};

// initialize's answer announces the capability of every row that has one.
json initialize_request(lsp_server& server, const json& params) {
    initialize_result result = initialize(server, params.get<initialize_params>());
    for (const method& m : methods)
        if (!m.capability.empty() && std::find(result.capabilities.begin(), result.capabilities.end(), m.capability) ==
                                         result.capabilities.end())
            result.capabilities.emplace_back(m.capability);
    return result;
}

const method* find_method(std::string_view name) {
    auto found = std::find_if(std::begin(methods), std::end(methods), [&](const method& m) { return m.name == name; });
    return found == std::end(methods) ? nullptr : found;
}

// What a feature has to tell the writer, after its reply or publications.
void show_messages(lsp_server& server, std::vector<std::string>& out) {
    for (std::string& message : server.messages_to_show)
        out.push_back(dump(notification("window/showMessage", {{"type", 2}, {"message", std::move(message)}})));
    server.messages_to_show.clear();
}

void answer_request(lsp_server& server, const json& id, const std::string& name, const json& params,
                    std::vector<std::string>& out) {
    const method* m = find_method(name);
    if (!m || (!m->request && !m->text_request))
        out.push_back(
            dump(error_response(id, error_code::method_not_found, format_message<diag::lsp_method_not_found>(name))));
    else if (!server.initialized && name != "initialize")
        out.push_back(
            dump(error_response(id, error_code::server_not_initialized, format_message<diag::lsp_not_initialized>())));
    else if (server.shut_down)
        out.push_back(dump(error_response(id, error_code::invalid_request, format_message<diag::lsp_shut_down>())));
    else {
        // The keys in the JSON library's order, as the other replies have them.
        std::string reply =
            m->text_request
                ? "{\"id\":" + dump(id) + ",\"jsonrpc\":\"2.0\",\"result\":" + m->text_request(server, params) + "}"
                : dump(result_response(id, m->request(server, params)));
        if (reply.size() > max_reply_size)
            reply = dump(error_response(id, error_code::request_failed,
                                        format_message<diag::lsp_reply_too_large>(max_reply_size >> 20)));
        out.push_back(std::move(reply));
    }
    show_messages(server, out);
}

// Before initialize and after shutdown only exit is heard.
void take_notification(lsp_server& server, const std::string& name, const json& params, std::vector<std::string>& out) {
    const method* m = find_method(name);
    if (!m || !m->notification) return;
    if (name != "exit" && (!server.initialized || server.shut_down)) return;
    for (const publish_diagnostics_params& diagnostics : m->notification(server, params))
        out.push_back(dump(notification("textDocument/publishDiagnostics", diagnostics)));
    show_messages(server, out);
    if (server.watch_request_due) {
        server.watch_request_due = false;
        // The scripts, and the checker's settings files.
        json watchers = json::array({{{"globPattern", "**/*" + std::string(script_suffix)}},
                                     {{"globPattern", "**/" + std::string(settings_file_name)}}});
        json registration = {{"id", "blockcfg-scripts"},
                             {"method", "workspace/didChangeWatchedFiles"},
                             {"registerOptions", {{"watchers", watchers}}}};
        out.push_back(dump({{"jsonrpc", "2.0"},
                            {"id", "blockcfg-watch"},
                            {"method", "client/registerCapability"},
                            {"params", {{"registrations", json::array({registration})}}}}));
    }
}

// Why a message is no valid request or notification, if it is not.
bool is_malformed(const json& message, const json& id) {
    return !message["method"].is_string() || (message.contains("id") && id.is_null()) ||
           (message.contains("params") && !message["params"].is_object() && !message["params"].is_array() &&
            !message["params"].is_null());
}

// No message of the protocol nests deeper than this; a deeper one is
// refused before it is parsed, since taking it apart and copying it recurse
// once per level.
constexpr int max_nesting = 64;

// What a body holds, counted before it is parsed: how deep it nests, and
// about how much memory its values take once parsed. Every value costs a
// block of its own, several times the one to three bytes it can be
// written in, so `[0,0,...]` or `[{},{},...]` would take gigabytes for
// megabytes. The costs are at least those measured of the JSON library: a
// number or literal about 30 bytes, a string about 76 besides its letters,
// an object about 95 and an array 64, their slots' growth included.
struct body_shape {
    int deepest = 0;
    std::size_t parsed_bytes = 0;
};

constexpr std::size_t container_cost = 96, string_cost = 80, scalar_cost = 40;

body_shape shape_of(std::string_view body) {
    body_shape shape;
    int depth = 0;
    bool in_string = false;
    char before = '\0';  // the last byte outside strings that is no blank
    for (std::size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        if (c == '"') {
            in_string = true;
            shape.parsed_bytes += string_cost;
        } else if (c == '[' || c == '{') {
            shape.deepest = std::max(shape.deepest, ++depth);
            shape.parsed_bytes += container_cost;
        } else if (c == ']' || c == '}') {
            --depth;
        } else if ((before == '[' || before == ',' || before == ':') && c != ',') {
            shape.parsed_bytes += scalar_cost;  // a number, true, false or null begins
        }
        before = c;
    }
    return shape;
}

// A didChange of many small edits takes about eleven times its size (and
// is counted at fifteen); a whole text, about once. No body counted at more
// than sixteen times its size is parsed, and what is parsed takes no more.
constexpr std::size_t parsed_size_limit(std::size_t body_size) { return 16 * body_size + (64 << 10); }

}  // namespace

std::vector<server_feature> server_features() {
    std::vector<server_feature> features;
    for (const method& m : methods)
        if (!m.capability.empty()) features.push_back({m.name, m.capability, m.feature});
    return features;
}

std::string frame_error(std::string_view why) {
    return dump(error_response(nullptr, error_code::parse_error, format_message<diag::lsp_parse_error>(why)));
}

std::vector<std::string> handle_message(lsp_server& server, std::string_view body) {
    std::vector<std::string> out;
    body_shape shape = shape_of(body);
    if (shape.deepest > max_nesting) {
        out.push_back(frame_error(format_message<diag::lsp_body_too_deep>(max_nesting)));
        return out;
    }
    if (shape.parsed_bytes > parsed_size_limit(body.size())) {
        out.push_back(frame_error(format_message<diag::lsp_body_too_many_values>()));
        return out;
    }
    json message = json::parse(body, nullptr, false);
    if (message.is_discarded()) {
        out.push_back(frame_error(format_message<diag::lsp_body_not_json>()));
        return out;
    }
    json id = message.is_object() && message.contains("id") &&
                      (message["id"].is_number_integer() || message["id"].is_string())
                  ? message["id"]
                  : json(nullptr);
    if (!message.is_object() || message.value("jsonrpc", json()) != "2.0") {
        out.push_back(dump(
            error_response(id, error_code::invalid_request,
                           format_message<diag::lsp_invalid_request>(true, format_message<diag::lsp_not_json_rpc>()))));
        return out;
    }
    if (!message.contains("method")) return out;  // a response to nothing the server asked
    if (is_malformed(message, id)) {
        out.push_back(dump(
            error_response(id, error_code::invalid_request, format_message<diag::lsp_invalid_request>(false, ""))));
        return out;
    }
    std::string name = message["method"].get<std::string>();
    json params = message.contains("params") && !message["params"].is_null() ? message["params"] : json::object();
    bool is_request = message.contains("id");
    try {
        if (is_request)
            answer_request(server, id, name, params, out);
        else
            take_notification(server, name, params, out);
    } catch (const invalid_request& error) {
        if (is_request)
            out.push_back(dump(error_response(id, error_code::invalid_request,
                                              format_message<diag::lsp_invalid_request>(true, error.message))));
    } catch (const bad_params& error) {
        if (is_request) out.push_back(dump(error_response(id, error_code::invalid_params, error.message)));
    } catch (const request_failed& error) {
        if (is_request) out.push_back(dump(error_response(id, error_code::request_failed, error.message)));
    } catch (const std::bad_alloc&) {
        // The request is answered, so that its client does not wait for
        // it; what it held is given back as the failure unwinds.
        if (!is_request) throw;
        out.push_back(dump(error_response(id, error_code::request_failed, format_message<diag::lsp_out_of_memory>())));
    } catch (const json::exception&) {
        // The reader says which field is wrong; the library's own words,
        // which name its internals, never reach the client.
        if (is_request)
            out.push_back(dump(
                error_response(id, error_code::invalid_params, format_message<diag::lsp_invalid_params>(false, ""))));
    }
    return out;
}
