#include "check/settings_files.h"

#include "syntax/diagnostics.h"

namespace {

// The folders from the script's own up to the root, each ending in '/'.
std::vector<std::string> folders_above(const std::string& script) {
    std::vector<std::string> parts = platform::path_steps(script);
    std::vector<std::string> folders;
    for (std::size_t count = parts.size() - 1; count > 0; --count) {
        std::string folder;
        for (std::size_t i = 0; i < count; ++i) folder += parts[i] + "/";
        folders.push_back(std::move(folder));
    }
    return folders;
}

std::shared_ptr<settings_file> read_file(const std::string& path, const std::string& folder) {
    auto file = std::make_shared<settings_file>();
    file->path = path;
    file->folder = folder;
    std::string text;
    if (!platform::read_whole_file(path, text, file->stamp, file->reason)) {
        file->readable = false;
        return file;
    }
    file->valid = read_settings(text, file->settings, file->error);
    return file;
}

}  // namespace

std::shared_ptr<settings_file> find_settings(settings_files& files, const std::string& script) {
    std::vector<std::string> passed;
    std::shared_ptr<settings_file> found;
    for (const std::string& folder : folders_above(script)) {
        auto known = files.by_folder.find(folder);
        if (known != files.by_folder.end()) {
            found = known->second;
            break;
        }
        passed.push_back(folder);
        std::string candidate = folder + std::string(settings_file_name);
        if (!platform::is_regular_file(candidate)) continue;
        auto read = files.by_path.find(candidate);
        found = read != files.by_path.end() ? read->second : (files.by_path[candidate] = read_file(candidate, folder));
        break;
    }
    for (const std::string& seen : passed) files.by_folder[seen] = found;
    return found;
}

std::vector<std::string> settings_flags(const settings_file* file, const std::string& script) {
    if (!file || !file->valid) return {};
    std::vector<std::string> parts = platform::path_steps(script);
    std::string path;
    for (std::size_t i = 0; i < parts.size(); ++i) path += (i ? "/" : "") + parts[i];
    std::string relative = path.starts_with(file->folder) ? path.substr(file->folder.size()) : parts.back();
    return flags_for(file->settings, relative);
}

std::string settings_problem(const settings_file& file) {
    if (!file.readable) return format_message<diag::settings_unreadable>(file.path, file.reason);
    return format_message<diag::settings_located>(file.path, file.error.line, file.error.column, file.error.message);
}

bool apply_settings(settings_files& files, const std::string& script, warning_flags& flags, std::string& problem) {
    std::shared_ptr<settings_file> file = find_settings(files, script);
    if (file && (!file->readable || !file->valid)) {
        problem = settings_problem(*file);
        return false;
    }
    for (const std::string& flag : settings_flags(file.get(), script)) apply_warning_flag(flags, flag);
    return true;
}
