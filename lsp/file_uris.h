#pragma once

// The file a document's URI names, for what the server reads from disk
// (the first bytes of the file, its .editorconfig) and hands to the
// translator.

#include <optional>
#include <string>
#include <string_view>

// The UTF-8 path of a "file:" URI on this machine's host ("file:///x",
// "file://localhost/x"), percent escapes decoded; on Windows "/C:/x" is
// "C:/x" and a host other than localhost is a share (\\host\x). None for
// another scheme or a malformed escape.
std::optional<std::string> path_of_uri(std::string_view uri);

// The "file:" URI of an absolute path, every byte but letters, digits and
// "-._~:" escaped, and the system's separators as '/'.
std::string uri_of_path(std::string_view path);
