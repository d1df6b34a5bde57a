// Paths as text: what separates folders, what makes a path absolute, and
// what a file URI names, on each system.
#include "platform/platform.h"

namespace platform {

bool is_path_separator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

bool is_absolute_path(std::string_view path) {
#ifdef _WIN32
    return (path.size() >= 3 && path[1] == ':' && is_path_separator(path[2])) || path.starts_with("\\\\") ||
           path.starts_with("//");
#else
    return path.starts_with('/');
#endif
}

std::optional<std::string> path_of_file_uri(std::string_view host, std::string path) {
#ifdef _WIN32
    if (path.size() >= 3 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
    if (!host.empty() && host != "localhost") path = "//" + std::string(host) + path;
#else
    if (!host.empty() && host != "localhost") return std::nullopt;
#endif
    return path;
}

}  // namespace platform
