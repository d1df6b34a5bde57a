/*
 * Turns file URIs into paths and back. Reading splits off the host, decodes the rest and lets the
 * platform join the two into a path; writing goes byte by byte, escaping as needed.
 */
#include "lsp/file_uris.h"

#include <utility>

#include "platform/platform.h"

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> path_of_uri(std::string_view uri) {
    constexpr std::string_view scheme = "file://";
    if (uri.size() < scheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if ((uri[i] | (i < 4 ? 0x20 : 0)) != scheme[i]) return std::nullopt;
    uri.remove_prefix(scheme.size());
    std::size_t slash = uri.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view host = uri.substr(0, slash);
    std::string path;
    for (std::size_t i = slash; i < uri.size(); ++i) {
        // A bare ? or # ends the path; one within a name comes as %3F or %23.
        if (uri[i] == '?' || uri[i] == '#') break;
        if (uri[i] != '%') {
            path += uri[i];
            continue;
        }
        // An escape cut short by the end, such as "%4", fails like a bad digit.
        int high = i + 2 < uri.size() ? hex_value(uri[i + 1]) : -1, low = high < 0 ? -1 : hex_value(uri[i + 2]);
        if (low < 0) return std::nullopt;
        char decoded = static_cast<char>(high * 16 + low);
        if (decoded == '\0') return std::nullopt;
        path += decoded;
        i += 2;
    }
    return platform::path_of_file_uri(host, std::move(path));
}

std::string uri_of_path(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    if (path.starts_with("//") || path.starts_with("\\\\")) {
        path.remove_prefix(2);  // a share: its host is the URI's
    } else if (!path.starts_with('/')) {
        uri += '/';
    }
    for (char c : path) {
        // Unsigned, so that 0xC3 indexes hex at 12 and 3, giving "%C3"; a negative char would
        // index before the table.
        auto byte = static_cast<unsigned char>(c);
        if (platform::is_path_separator(c))
            uri += '/';
        else if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~' || c == ':')
            uri += c;
        else
            uri.append({'%', hex[byte >> 4], hex[byte & 15]});
    }
    return uri;
}
