// The files under a folder, for a workspace of scripts: the standard
// library's walk of folders, which speaks each system's paths.
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace platform {

namespace {

std::filesystem::path path_of(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_of(const std::filesystem::path& path) {
    std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

folder_files files_under(const std::string& folder, std::string_view suffix, std::size_t limit) {
    folder_files found;
    namespace fs = std::filesystem;
    std::error_code error;
    fs::recursive_directory_iterator walk(path_of(folder), fs::directory_options::skip_permission_denied, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        const fs::directory_entry& entry = *walk;
        std::string name = utf8_of(entry.path().filename());
        // A hidden folder (.git, .cache) holds no scripts of the project,
        // and a link to a folder may lead back up or out of it.
        if (entry.is_directory(error)) {
            if (name.starts_with('.') || entry.is_symlink(error)) walk.disable_recursion_pending();
            continue;
        }
        if (!name.ends_with(suffix) || !entry.is_regular_file(error)) continue;
        if (found.paths.size() == limit) {
            found.more = true;
            break;
        }
        found.paths.push_back(utf8_of(entry.path()));
    }
    return found;
}

}  // namespace platform
