// Initialize, shutdown and exit, and document sync.
#include "lsp/features.h"
#include "lsp/transport.h"

#include "lsp/errors.h"
#include "lsp/file_uris.h"
#include "platform/platform.h"
#include "version.h"

namespace {

// The first of the encodings the client offers that the server knows.
position_encoding negotiate(const std::vector<std::string>& offered) {
    for (const std::string& name : offered) {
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

initialize_result initialize(lsp_server& server, const initialize_params& params) {
    if (server.initialized) throw invalid_request{"initialize came twice"};
    server.encoding = negotiate(params.position_encodings);
    apply_settings(server, params.initialization_options);
    server.initialized = true;
    return {encoding_name(server.encoding),
            text_document_sync_kind::incremental,
            {"quickfix"},
            {translate_command},
            "blockcfg-lsp",
            BLOCKCFG_VERSION};
}

void shutdown(lsp_server& server) { server.shut_down = true; }

void exit_notification(lsp_server& server) { server.exited = true; }

namespace {

// Whether the file a document stands for begins with a byte order mark;
// what is no regular file (a FIFO, a device) is not read.
bool file_begins_with_byte_order_mark(const std::string& uri) {
    std::optional<std::string> path = path_of_uri(uri);
    std::string first;
    return path && platform::read_file_start(*path, 3, first) && first == "\xEF\xBB\xBF";
}

// The file's bytes where a lone CR ends a line in them; none otherwise, or
// where the file is too large to hold beside the document.
std::optional<std::string> lone_cr_file_of(const std::string& uri) {
    std::optional<std::string> path = path_of_uri(uri);
    std::string bytes;
    if (!path || !platform::read_file_start(*path, max_message_size + 1, bytes) || bytes.size() > max_message_size)
        return std::nullopt;
    for (std::size_t at = bytes.find('\r'); at != std::string::npos; at = bytes.find('\r', at + 1))
        if (at + 1 == bytes.size() || bytes[at + 1] != '\n') return bytes;
    return std::nullopt;
}

}  // namespace

published did_open(lsp_server& server, const did_open_params& params) {
    const text_document_item& item = params.text_document;
    lsp_document opened{item.text, item.version.value_or(0)};
    opened.hidden_byte_order_mark = file_begins_with_byte_order_mark(item.uri);
    opened.lone_cr_file = lone_cr_file_of(item.uri);
    lsp_document& document = server.documents[item.uri] = std::move(opened);
    return publish_diagnostics(server, item.uri, document);
}

published did_change(lsp_server& server, const did_change_params& params) {
    lsp_document& document = document_of(server.documents, params.text_document.uri);
    long long version = params.version.value_or(document.version + 1);
    apply_changes(document, server.encoding, params.content_changes);
    document.version = version;
    return publish_diagnostics(server, params.text_document.uri, document);
}

// A save may have added or dropped the mark.
published did_save(lsp_server& server, const did_save_params& params) {
    const std::string& uri = params.text_document.uri;
    lsp_document& document = document_of(server.documents, uri);
    document.hidden_byte_order_mark = file_begins_with_byte_order_mark(uri);
    document.lone_cr_file = lone_cr_file_of(uri);
    document.analysis.reset();
    return publish_diagnostics(server, uri, document);
}

published did_close(lsp_server& server, const did_close_params& params) {
    server.documents.erase(params.text_document.uri);
    return publish_diagnostics_params{params.text_document.uri, std::nullopt, {}};
}
