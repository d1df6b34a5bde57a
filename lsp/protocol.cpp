// The JSON-RPC envelope: what makes a message a request or a notification,
// the error answers, and the one table of methods with their handlers.
#include <algorithm>
#include <iterator>

#include "lsp/features.h"

namespace {

// The first four codes are JSON-RPC 2.0's own; the last is the Language Server Protocol's.
enum error_code {
    parse_error = -32700,
    invalid_request_code = -32600,
    method_not_found = -32601,
    invalid_params = -32602,
    server_not_initialized = -32002,
};

json error_response(const json& id, int code, const std::string& message) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

// A null result is still written out, since the member's presence is what tells the client that
// the request succeeded.
json result_response(const json& id, json result) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

using request_handler = json (*)(lsp_server&, const json&);
using notification_handler = void (*)(lsp_server&, const json&, std::vector<std::string>&);

// Each row of the table sets one of the two handlers. The null one is how a method sent as the
// wrong kind is told apart, so callers must test it before the call.
struct method {
    std::string_view name;
    request_handler request = nullptr;            // for a request
    notification_handler notification = nullptr;  // for a notification
};

// Notifications not listed ($/cancelRequest, initialized, $/setTrace, ...)
// need nothing.
constexpr method methods[] = {
    {"initialize", initialize},
    {"shutdown", shutdown},
    {"exit", nullptr, exit_notification},
    {"textDocument/didOpen", nullptr, did_open},
    {"textDocument/didChange", nullptr, did_change},
    {"textDocument/didSave", nullptr, did_save},
    {"textDocument/didClose", nullptr, did_close},
    {"textDocument/documentSymbol", document_symbols},
    {"textDocument/foldingRange", folding_ranges},
    {"textDocument/hover", hover},
    {"textDocument/codeAction", code_actions},
    {"textDocument/formatting", formatting},
    {"textDocument/rangeFormatting", range_formatting},
    {"workspace/executeCommand", execute_command},
    {"workspace/didChangeConfiguration", nullptr, did_change_configuration},
};

const method* find_method(std::string_view name) {
    auto found = std::find_if(std::begin(methods), std::end(methods), [&](const method& m) { return m.name == name; });
    return found == std::end(methods) ? nullptr : found;
}

// Adds one answer for the request, or none when the handler throws; handle_message then adds the
// error answer. The method is looked up before the server's state is checked, so an unknown name
// gets "Method not found" even before initialize.
void answer_request(lsp_server& server, const json& id, const std::string& name, const json& params,
                    std::vector<std::string>& out) {
    const method* m = find_method(name);
    // A notification's name sent with an id, such as "exit", also ends here, because its row has
    // no request handler.
    if (!m || !m->request)
        out.push_back(dump(error_response(id, method_not_found, "Method not found: " + name)));
    else if (!server.initialized && m->request != initialize)
        out.push_back(dump(error_response(id, server_not_initialized, "Server not initialized")));
    else if (server.shut_down)
        out.push_back(dump(error_response(id, invalid_request_code, "The server is shut down")));
    else
        out.push_back(dump(result_response(id, m->request(server, params))));
}

// Before initialize and after shutdown only exit is heard.
void take_notification(lsp_server& server, const std::string& name, const json& params, std::vector<std::string>& out) {
    const method* m = find_method(name);
    // A notification has no id to answer to, so an unknown one is dropped in silence.
    if (!m || !m->notification) return;
    if (m->notification != exit_notification && (!server.initialized || server.shut_down)) return;
    m->notification(server, params, out);
}

// Why a message is no valid request or notification, if it is not.
bool is_malformed(const json& message, const json& id) {
    // The caller must have seen that "method" is present: the message is const here, and indexing
    // a const object by a missing key is undefined. An id that is present yet null here was
    // neither an integer nor a string.
    return !message["method"].is_string() || (message.contains("id") && id.is_null()) ||
           (message.contains("params") && !message["params"].is_object() && !message["params"].is_array() &&
            !message["params"].is_null());
}

// No message of the protocol nests deeper than this; a deeper one is
// refused before it is parsed, since taking it apart and copying it recurse
// once per level.
constexpr int max_nesting = 64;

// Scans the raw bytes once with a counter and no recursion, so the depth of the body costs no
// stack. With a limit of 64, the 65th bracket open at once ends the scan.
bool nests_deeper_than(std::string_view body, int limit) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (in_string) {
            // Skips the escaped character, so that \" does not end the string and brackets after
            // it stay uncounted.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            // An unmatched closing bracket can take the depth below zero; the parser then rejects
            // that body.
            --depth;
        }
    }
    return false;
}

}  // namespace

// The id is null because the error comes before an id could be read.
std::string frame_error(std::string_view why) {
    return dump(error_response(nullptr, parse_error, "Parse error: " + std::string(why)));
}

// Takes one message body through checks that each rely on the ones before: nesting, JSON syntax,
// envelope, then dispatch. The returned strings are complete JSON texts for the client, and the
// list may be empty.
std::vector<std::string> handle_message(lsp_server& server, std::string_view body) {
    std::vector<std::string> out;
    if (nests_deeper_than(body, max_nesting)) {
        out.push_back(frame_error("the body nests deeper than " + std::to_string(max_nesting) + " levels"));
        return out;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value, which must be
    // tested before the value is used.
    json message = json::parse(body, nullptr, false);
    if (message.is_discarded()) {
        out.push_back(frame_error("the body is not JSON"));
        return out;
    }
    // The id is settled before the envelope is judged so that an error answer can carry it. An id
    // of 7 or "a" is kept; 1.5, true or null becomes null.
    json id = message.is_object() && message.contains("id") && (message["id"].is_number_integer() || message["id"].is_string())
                  ? message["id"]
                  : json(nullptr);
    // The object test must come first, since value() throws on other types and this line is
    // outside the try block.
    if (!message.is_object() || message.value("jsonrpc", json()) != "2.0") {
        out.push_back(dump(error_response(id, invalid_request_code, "Invalid Request: not a JSON-RPC 2.0 message")));
        return out;
    }
    if (!message.contains("method")) return out;  // a response to nothing the server asked
    // A malformed message is answered even when it has no id; the answer's id is then null.
    if (is_malformed(message, id)) {
        out.push_back(dump(error_response(id, invalid_request_code, "Invalid Request")));
        return out;
    }
    std::string name = message["method"].get<std::string>();
    // Missing and null params become an empty object, so handlers can look members up without
    // testing for null first.
    json params = message.contains("params") && !message["params"].is_null() ? message["params"] : json::object();
    bool is_request = message.contains("id");
    // Errors in a notification are swallowed, as the client expects no answer to one. Exceptions
    // other than these three types leave the function.
    try {
        if (is_request)
            answer_request(server, id, name, params, out);
        else
            take_notification(server, name, params, out);
    } catch (const invalid_request& error) {
        if (is_request) out.push_back(dump(error_response(id, invalid_request_code, "Invalid Request: " + error.message)));
    } catch (const bad_params& error) {
        if (is_request) out.push_back(dump(error_response(id, invalid_params, error.message)));
    } catch (const json::exception& error) {
        if (is_request) out.push_back(dump(error_response(id, invalid_params, std::string("Invalid params: ") + error.what())));
    }
    return out;
}
