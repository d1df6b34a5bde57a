/*
 * Keeps the scripts found under the client's folders in a map by path, beside the documents the
 * editor has open, and presents both as one set. Opening a folder and a change notice both go
 * through read_into_workspace, which applies the size and count limits. Both also clear
 * together_current, marking the joint findings as out of date. A script may be in both maps at
 * once; lookups then prefer the open document.
 */
#include "lsp/workspace.h"

#include <optional>
#include <set>

#include "lsp/file_uris.h"
#include "lsp/server.h"
#include "platform/platform.h"
#include "syntax/source_lines.h"

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// A script as an editor that opened it would hold it: a byte order mark
// hidden from its text. A file larger than any message is left out, as the
// server leaves out a document's file.
std::optional<lsp_document> read_script(const std::string& path) {
    std::string bytes;
    // Asking for one byte past the limit tells a file of exactly max_message_size, which is kept,
    // from a longer one.
    if (!platform::read_file_start(path, max_message_size + 1, bytes) || bytes.size() > max_message_size)
        return std::nullopt;
    lsp_document document;
    document.path = path;
    document.hidden_byte_order_mark = bytes.starts_with(byte_order_mark);
    // Must come before the next statement, which may move the bytes away. The copy still has its
    // byte order mark.
    if (find_lone_cr(bytes) != std::string::npos) document.lone_cr_file = bytes;
    document.text = document.hidden_byte_order_mark ? bytes.substr(byte_order_mark.size()) : std::move(bytes);
    index_text(document);
    return document;
}

// The folder of the workspace that holds `path`, or none.
const std::string* folder_of(const lsp_server& server, std::string_view path) {
    for (const std::string& folder : server.workspace.folders) {
        std::string_view prefix = folder;
        while (!prefix.empty() && platform::is_path_separator(prefix.back())) prefix.remove_suffix(1);
        // The separator test keeps "/work/app" from claiming "/work/apple/a.src". The size test
        // comes first, so the index stays in range. With nested folders, the one opened first
        // wins.
        if (path.size() > prefix.size() && path.starts_with(prefix) && platform::is_path_separator(path[prefix.size()]))
            return &folder;
    }
    return nullptr;
}

void read_into_workspace(lsp_server& server, const std::string& path) {
    lsp_workspace& workspace = server.workspace;
    // The limit stops only new paths: a script already held is read again even when the map is
    // full.
    if (!workspace.on_disk.contains(path) && workspace.on_disk.size() >= max_workspace_scripts) {
        workspace.more_scripts = true;
        return;
    }
    std::optional<lsp_document> document = read_script(path);
    auto known = workspace.on_disk.find(path);
    if (!document) {
        // A script that can no longer be read, or has grown too large, is forgotten rather than
        // kept with old text.
        if (known != workspace.on_disk.end()) workspace.on_disk.erase(known);
    } else if (known != workspace.on_disk.end()) {
        known->second.document = std::move(*document);  // under the URI it is known by
    } else {
        workspace.on_disk[path] = {uri_of_path(path), std::move(*document)};
    }
}

}  // namespace

// The entries refer into the server's maps, so they must not outlive the removal of a document or
// script.
std::vector<workspace_document> workspace_documents(lsp_server& server) {
    std::vector<workspace_document> scripts;
    std::set<std::string_view> open_paths;
    for (auto& [uri, document] : server.documents) {
        scripts.push_back({uri, document, true});
        open_paths.insert(document.path);
    }
    for (auto& [path, script] : server.workspace.on_disk)
        if (!open_paths.contains(path)) scripts.push_back({script.uri, script.document, false});
    return scripts;
}

bool checks_together(const lsp_server& server) { return !server.workspace.folders.empty(); }

void open_folders(lsp_server& server, const std::vector<std::string>& folder_uris) {
    for (const std::string& uri : folder_uris) {
        std::optional<std::string> path = path_of_uri(uri);
        if (!path || path->empty()) continue;
        server.workspace.folders.push_back(*path);
        // The min keeps the unsigned subtraction from wrapping. With 4990 scripts held, 10 more
        // may be listed.
        std::size_t room = max_workspace_scripts - std::min(max_workspace_scripts, server.workspace.on_disk.size());
        platform::folder_files found = platform::files_under(*path, script_suffix, room);
        server.workspace.more_scripts |= found.more;
        for (const std::string& script : found.paths) read_into_workspace(server, script);
    }
    server.workspace.together_current = false;
}

void file_changed(lsp_server& server, const std::string& uri, int type) {
    std::optional<std::string> path = path_of_uri(uri);
    if (!path || !path->ends_with(script_suffix) || !folder_of(server, *path)) return;
    if (type == 3)
        server.workspace.on_disk.erase(*path);
    else
        read_into_workspace(server, *path);
    server.workspace.together_current = false;
}

std::string script_name(const lsp_server& server, const std::string& path) {
    const std::string* folder = folder_of(server, path);
    if (!folder) return path;
    // Under "/work", "/work/sub/a.src" starts from 5, steps over the separator and gives
    // "sub/a.src".
    std::size_t from = folder->size();
    while (from < path.size() && platform::is_path_separator(path[from])) ++from;
    return path.substr(from);
}

std::string script_name(const lsp_server& server, const std::string& uri, const lsp_document& document) {
    return document.path.empty() ? uri : script_name(server, document.path);
}

lsp_document* find_workspace_document(lsp_server& server, std::string_view uri) {
    auto open = server.documents.find(uri);
    if (open != server.documents.end()) return &open->second;
    // The map is ordered by path, so finding a URI takes a walk through it.
    for (auto& [path, script] : server.workspace.on_disk)
        if (script.uri == uri) return &script.document;
    return nullptr;
}
