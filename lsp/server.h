#pragma once

// The language server's state and its one entry: a message body in, the
// messages to send out. Requests are answered in the order they come, so a
// $/cancelRequest never finds one still running.
//
// Its layers, each in files of its own: transport (framing, the loop on
// the standard streams), protocol (the JSON-RPC envelope, error codes and
// the one table of methods, which lists its features), documents (the
// store, changes, the map to positions) and the features, a file each.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check/settings_files.h"
#include "check/warning_flags.h"
#include "lsp/documents.h"
#include "lsp/positions.h"
#include "lsp/workspace.h"

// Bodies larger than this are refused (and skipped), so that a hostile
// length cannot make the server hold gigabytes; a document's file larger
// than it is not read either, since no client could have sent it.
constexpr std::size_t max_message_size = std::size_t{64} << 20;
// A reply larger than this is not sent: the request is answered with an
// error that says so, and what would make one (formatting a script nested
// deep and written flush left) is refused before it is made.
constexpr std::size_t max_reply_size = std::size_t{64} << 20;

struct lsp_server {
    bool initialized = false;
    bool shut_down = false;  // a shutdown request came
    bool exited = false;     // an exit notification came
    position_encoding encoding = position_encoding::utf16;
    int indent = 2;
    std::string exec_prefix;    // for the translator, from the client's settings
    std::string output_prefix;  // where no .editorconfig sets one; the client's tab width does not count
    // The address of the page that explains each diagnostic, at the anchor
    // of its name; none is linked where it is empty.
    std::string diagnostic_reference;
    document_store documents;
    lsp_workspace workspace{};
    // What the client said it shows or does: a diagnostic's link to its
    // page (where it does not, the message ends with the warning's name),
    // watching files for the server, and block names at each "{".
    bool shows_code_description = false;
    bool registers_file_watchers = false;
    bool inlay_hints = true;
    bool watch_request_due = false;  // the client is to be asked to watch the scripts
    // What the user is to be told (window/showMessage), sent after the
    // answer to the request that found it.
    std::vector<std::string> messages_to_show{};
    // The checker's settings files, found for each document's folder and
    // forgotten when the client says one changed. The server on a machine
    // is given the finder; where it is not (the playground), there are none.
    settings_files settings{};
    bool (*apply_settings)(settings_files&, const std::string& script, warning_flags&, std::string& problem) = nullptr;
    std::set<std::string, std::less<>> settings_told{};  // the mistakes already shown
    // The client's own -W flags (its setting "warnings"), applied after a
    // settings file's, as a command line's are.
    std::vector<std::string> client_warnings{};
};

// What the server offers, from its one table of methods (lsp/dispatch.cpp):
// each method a capability announces, and the feature it gives a writer
// where it is one of its own (a method that serves another's, as
// didChange serves diagnostics, has none).
struct server_feature {
    std::string_view method;
    std::string_view capability;
    std::string_view feature;
};
std::vector<server_feature> server_features();

// Handles one message body; returns the JSON bodies to send, in order.
std::vector<std::string> handle_message(lsp_server& server, std::string_view body);

// The answer to a frame that could not be read.
std::string frame_error(std::string_view why);
