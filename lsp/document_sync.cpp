// Document sync: the documents the client opens, changes, saves and
// closes, each followed by their diagnostics.
#include "lsp/features.h"

#include <algorithm>

#include "lsp/analysis.h"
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

// What the checks together found follows an edit that the script's own
// check followed, where none of it is about the edited line: such an edit
// changes no name, and the checks together compare names only. The scripts
// whose diagnostics moved (the edited one, and those with notes in it),
// or none where the edit cannot be followed.
std::optional<std::vector<std::string>> follow_together(lsp_server& server, const std::string& uri,
                                                        const lsp_document& document, const statement_edit& edit) {
    lsp_workspace& workspace = server.workspace;
    if (!checks_together(server) || !workspace.together_current) return std::nullopt;
    auto own = workspace.together.find(uri);
    if (own == workspace.together.end() || touches_line(own->second, edit)) return std::nullopt;
    std::string name = script_name(server, uri, document);
    for (const auto& [other, diagnostics] : workspace.together)
        if (touches_line(diagnostics, edit, name)) return std::nullopt;
    move_places(own->second, edit);
    std::vector<std::string> moved{uri};
    for (auto& [other, diagnostics] : workspace.together) {
        bool points_in = std::any_of(diagnostics.begin(), diagnostics.end(), [&](const diagnostic& d) {
            return std::any_of(d.notes.begin(), d.notes.end(), [&](const note& n) { return n.file == name; });
        });
        if (!points_in) continue;
        move_places(diagnostics, edit, name);
        if (other != uri) moved.push_back(other);
    }
    return moved;
}

}  // namespace

// A script of the folders that an editor opens is taken under the
// editor's URI, which is how the editor names it when it is closed again.
published did_open(lsp_server& server, const did_open_params& params) {
    const text_document_item& item = params.text_document;
    lsp_document opened{item.text, item.version.value_or(0)};
    opened.path = path_of_uri(item.uri).value_or("");
    index_text(opened);
    read_file_of(item.uri, opened);
    server.documents[item.uri] = std::move(opened);
    auto on_disk = server.workspace.on_disk.find(server.documents[item.uri].path);
    if (on_disk != server.workspace.on_disk.end()) on_disk->second.uri = item.uri;
    server.workspace.together_current = false;
    return publish_changed(server, item.uri);
}

published did_change(lsp_server& server, const did_change_params& params) {
    lsp_document& document = document_of(server.documents, params.text_document.uri);
    long long version = params.version.value_or(document.version + 1);
    std::optional<statement_edit> followed = change_document(document, server.encoding, params.content_changes);
    document.version = version;
    std::optional<std::vector<std::string>> moved =
        followed ? follow_together(server, params.text_document.uri, document, *followed) : std::nullopt;
    if (!moved) server.workspace.together_current = false;
    return publish_changed(server, params.text_document.uri, moved ? &*moved : nullptr);
}

// A save may have added or dropped the mark or the lone CRs.
published did_save(lsp_server& server, const did_save_params& params) {
    const std::string& uri = params.text_document.uri;
    lsp_document& document = document_of(server.documents, uri);
    read_file_of(uri, document);
    document.analysis.reset();
    server.workspace.together_current = false;
    return publish_changed(server, uri);
}

// A script of the folders is read again from its file, which is what the
// console will run now that no editor holds other text; its editor shows
// nothing more of it, but what it has with the others.
published did_close(lsp_server& server, const did_close_params& params) {
    const std::string& uri = params.text_document.uri;
    auto closed = server.documents.find(uri);
    std::string path = closed == server.documents.end() ? std::string() : closed->second.path;
    server.documents.erase(uri);
    published out{publish_diagnostics_params{uri, std::nullopt, {}}};
    if (!checks_together(server)) return out;
    server.workspace.published.erase(uri);
    if (server.workspace.on_disk.contains(path)) file_changed(server, uri, 2);
    server.workspace.together_current = false;
    for (publish_diagnostics_params& p : publish_changed(server, uri))
        if (p.uri != uri || !p.diagnostics.empty()) out.push_back(std::move(p));
    return out;
}

// A settings file that changed, came or went is read again where it is
// next needed, and every document shows what it now says.
published did_change_watched_files(lsp_server& server, const did_change_watched_files_params& params) {
    bool settings = std::any_of(params.changes.begin(), params.changes.end(), [](const file_event& change) {
        std::string_view uri = change.uri;
        return uri.ends_with(settings_file_name) &&
               uri.substr(0, uri.size() - settings_file_name.size()).ends_with('/');
    });
    if (settings) {
        server.settings = {};
        server.settings_told.clear();
    }
    if (!checks_together(server)) return settings ? publish_everywhere(server) : published{};
    for (const file_event& change : params.changes) file_changed(server, change.uri, change.type);
    return publish_changed(server, "");
}

published publish_everywhere(lsp_server& server) {
    if (checks_together(server)) return publish_changed(server, "");
    published out;
    for (auto& [uri, document] : server.documents) out.push_back(publish_diagnostics(server, uri, document));
    return out;
}
