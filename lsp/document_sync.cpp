// Document sync: the documents the client opens, changes, saves and
// closes, each followed by their diagnostics.
#include "lsp/features.h"

#include "lsp/file_uris.h"
#include "platform/platform.h"
#include "syntax/source_lines.h"

namespace {

// What the file a document stands for holds that the editor may not show:
// a byte order mark at its start, and lone CRs that end its lines (its
// bytes are then kept, where they are not too large to hold beside the
// document). The file is read once, and only a regular file: a FIFO or a
// device is neither waited for nor read.
void read_file_of(const std::string& uri, lsp_document& document) {
    document.hidden_byte_order_mark = false;
    document.lone_cr_file.reset();
    std::optional<std::string> path = path_of_uri(uri);
    std::string bytes;
    if (!path || !platform::read_file_start(*path, max_message_size + 1, bytes)) return;
    document.hidden_byte_order_mark = bytes.starts_with("\xEF\xBB\xBF");
    if (bytes.size() > max_message_size) return;
    if (find_lone_cr(bytes) != std::string::npos) document.lone_cr_file = std::move(bytes);
}

}  // namespace

published did_open(lsp_server& server, const did_open_params& params) {
    const text_document_item& item = params.text_document;
    lsp_document opened{item.text, item.version.value_or(0)};
    opened.path = path_of_uri(item.uri).value_or("");
    read_file_of(item.uri, opened);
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

// A save may have added or dropped the mark or the lone CRs.
published did_save(lsp_server& server, const did_save_params& params) {
    const std::string& uri = params.text_document.uri;
    lsp_document& document = document_of(server.documents, uri);
    read_file_of(uri, document);
    document.analysis.reset();
    return publish_diagnostics(server, uri, document);
}

published did_close(lsp_server& server, const did_close_params& params) {
    server.documents.erase(params.text_document.uri);
    return publish_diagnostics_params{params.text_document.uri, std::nullopt, {}};
}
