/*
 * Finds the settings file that serves a script and applies its flags. apply_settings asks
 * by_script first; on a miss, settings_of has find_settings climb the folders and turns the file
 * into flags or a problem. Results stay in the caller's settings_files, and this code only adds to
 * them, so a later change on disk is not noticed through the same object.
 */
#include "check/settings_files.h"

#include "syntax/diagnostics.h"

namespace {

// A failed read also gives an object, so the failure is kept like a success. `valid` stays true
// then, which is why settings_of tests `readable` first.
std::shared_ptr<settings_file> read_file(const std::string& path, const std::string& folder) {
    auto file = std::make_shared<settings_file>();
    file->path = path;
    file->folder = folder;
    std::string text;
    platform::file_stamp stamp;
    if (!platform::read_whole_file(path, text, stamp, file->reason)) {
        file->readable = false;
        return file;
    }
    file->valid = read_settings(text, file->settings, file->error);
    return file;
}

// The settings file nearest above the script whose path `steps` gives (the
// folders from the root down, its name last), or null where there is none.
std::shared_ptr<settings_file> find_settings(settings_files& files, const std::vector<std::string>& steps) {
    std::vector<std::string> passed;
    std::shared_ptr<settings_file> found;
    // Needs at least the script's name in `steps`, or the subtraction wraps. For "a", "b", "c.src"
    // it tries "a/b/" and then "a/".
    for (std::size_t count = steps.size() - 1; count > 0; --count) {
        std::string folder;
        for (std::size_t i = 0; i < count; ++i) folder.append(steps[i]).append(1, '/');
        auto known = files.by_folder.find(folder);
        // A known folder ends the climb even when it holds null: the folders above it were covered
        // when that answer was stored.
        if (known != files.by_folder.end()) {
            found = known->second;
            break;
        }
        passed.push_back(folder);
        std::string candidate = folder;
        candidate += settings_file_name;
        if (!platform::is_regular_file(candidate)) continue;
        auto read = files.by_path.find(candidate);
        found = read != files.by_path.end() ? read->second : (files.by_path[candidate] = read_file(candidate, folder));
        break;
    }
    // Each folder passed gets the answer, null included, so a file found in "a/" from "a/b/" is
    // stored for both.
    for (const std::string& seen : passed) files.by_folder[seen] = found;
    return found;
}

script_settings settings_of(settings_files& files, const std::string& script) {
    std::vector<std::string> steps = platform::path_steps(script);
    std::shared_ptr<settings_file> file = find_settings(files, steps);
    if (!file) return {};
    if (!file->readable) return {{}, format_message<diag::settings_unreadable>(file->path, file->reason)};
    if (!file->valid)
        return {{},
                format_message<diag::settings_located>(file->path, file->error.line, file->error.column,
                                                       file->error.message)};
    std::string path;
    for (std::size_t i = 0; i < steps.size(); ++i) path.append(i ? "/" : "").append(steps[i]);
    // The folder was joined from steps in the same way and ends in '/', so cutting it off
    // "a/b/c.src" for "a/" leaves "b/c.src", the form patterns are written for.
    std::string relative = path.starts_with(file->folder) ? path.substr(file->folder.size()) : steps.back();
    return {flags_for(file->settings, relative), {}};
}

}  // namespace

bool apply_settings(settings_files& files, const std::string& script, warning_flags& flags, std::string& problem) {
    auto known = files.by_script.find(script);
    if (known == files.by_script.end()) known = files.by_script.emplace(script, settings_of(files, script)).first;
    problem = known->second.problem;
    // Applied on each call, since only the list is kept, not the resulting `flags`. With a problem
    // the list is empty and `flags` stays as it was.
    for (const std::string& flag : known->second.flags) apply_warning_flag(flags, flag);
    return problem.empty();
}
