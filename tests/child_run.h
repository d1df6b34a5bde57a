#pragma once

// Runs of the built blockcfg in a child process, with a changed environment
// or closed descriptors, and what they leave in their folder.

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/test_files.h"

namespace child_run {

namespace fs = std::filesystem;

// Every file of a folder (not its subfolders) by name.
using folder = std::map<std::string, std::string>;

inline folder read_folder(const fs::path& dir) {
    folder files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) files[entry.path().filename().string()] = read_file(entry.path());
    return files;
}

inline void write_folder(const fs::path& dir, const folder& files) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& [name, content] : files) write_bytes(dir / name, content);
}

struct options {
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<int> closed;  // descriptors closed before the program starts
    int marker = -1;          // a descriptor handed to the child as 100
};

struct process {
    pid_t pid;
    fs::path messages;
};

inline process start(const fs::path& dir, const std::vector<std::string>& args, const options& how) {
    static int runs = 0;
    fs::path messages = dir.parent_path() / (dir.filename().string() + "." + std::to_string(++runs) + ".messages");
    pid_t child = ::fork();
    if (child == 0) {
        int err = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0 || ::dup2(err, STDERR_FILENO) < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
        ::close(err);
        if (how.marker >= 0 && ::dup2(how.marker, 100) < 0) ::_exit(127);
        for (const auto& [name, value] : how.environment) ::setenv(name.c_str(), value.c_str(), 1);
        for (int fd : how.closed) ::close(fd);
        std::vector<char*> argv{const_cast<char*>(BLOCKCFG_EXE)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(BLOCKCFG_EXE, argv.data());
        ::_exit(127);
    }
    return {child, messages};
}

struct outcome {
    int status = -1;  // the exit status, or -1 when a signal ended the run
    int signal = 0;   // the signal that ended the run
    std::string messages;
};

inline outcome finish(const process& running) {
    int wait_status = 0;
    ::waitpid(running.pid, &wait_status, 0);
    outcome result;
    if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
    result.messages = read_file(running.messages);
    fs::remove(running.messages);
    return result;
}

inline outcome run(const fs::path& dir, const std::vector<std::string>& args, const options& how = {}) {
    return finish(start(dir, args, how));
}

// How a file a run may have written stands against that run's complete
// output and what the file held before.
enum class state { complete, untouched, prefix, corrupt };

inline state judge(const std::optional<std::string>& now, const std::string& complete,
                   const std::optional<std::string>& before) {
    if (now == complete) return state::complete;
    if (now == before) return state::untouched;
    if (now && complete.starts_with(*now)) return state::prefix;
    return state::corrupt;
}

inline std::optional<std::string> find(const folder& files, const std::string& name) {
    auto found = files.find(name);
    if (found == files.end()) return std::nullopt;
    return found->second;
}

}  // namespace child_run
