#pragma once

// The scripts of the workspace's folders: those an editor has open are
// documents, the others are read from disk (regular files only, never
// waited for) and read again when the client says they changed. Scripts
// kept side by side run in one console, so the server checks them together
// as blockcfg-check does when given them all, and finds names across them.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "check/diagnostic.h"
#include "lsp/documents.h"

// The ending by which a file of a folder is taken for a script.
constexpr std::string_view script_suffix = ".src";

// A workspace of more scripts than this is read up to it.
constexpr std::size_t max_workspace_scripts = 5000;

struct workspace_script {
    std::string uri;
    lsp_document document;  // the file's bytes, as an editor would show them
};

struct lsp_workspace {
    std::vector<std::string> folders;                                // their paths
    std::map<std::string, workspace_script, std::less<>> on_disk{};  // by path: the scripts no editor has open
    bool more_scripts = false;                                       // some were left out
    // What the checks together found, of every script, by its URI, once
    // the workspace's scripts changed: the script's own diagnostics and
    // those it has with the others.
    std::map<std::string, std::vector<diagnostic>, std::less<>> together{};
    bool together_current = false;
    // What was last published of each script, to publish again only what
    // changed.
    std::map<std::string, std::string, std::less<>> published{};
};

// One script of the workspace, open or read from disk.
struct workspace_document {
    const std::string& uri;
    lsp_document& document;
    bool open;
};

// The workspace's scripts: every open document, then those on disk that no
// editor has open.
struct lsp_server;
std::vector<workspace_document> workspace_documents(lsp_server& server);

// Whether the scripts are checked together: a folder is open.
bool checks_together(const lsp_server& server);

// Reads the scripts of the folders (their URIs).
void open_folders(lsp_server& server, const std::vector<std::string>& folder_uris);

// A file of the folders was created, changed or deleted (the protocol's
// FileChangeType: 1, 2, 3): read again or forgotten.
void file_changed(lsp_server& server, const std::string& uri, int type);

// The name the checks together give a script in their messages: its path
// from its folder.
std::string script_name(const lsp_server& server, const std::string& path);

// That name for a document, or its URI where it names no file.
std::string script_name(const lsp_server& server, const std::string& uri, const lsp_document& document);

// The document of a script of the workspace by its URI, open or on disk;
// null where there is none.
lsp_document* find_workspace_document(lsp_server& server, std::string_view uri);
