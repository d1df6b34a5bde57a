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

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/run_folders.h"
#include "tests/test_files.h"

namespace child_run {

namespace fs = std::filesystem;
using namespace run_folders;

struct options {
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<int> closed;  // descriptors closed before the program starts
    int marker = -1;          // a descriptor handed to the child as 100
    std::string program = BLOCKCFG_EXE;
    fs::path input, output;     // files for standard input and output, when given
    long file_size_limit = -1;  // bytes, as ulimit -f sets it (POSIX)
    bool as_typed = false;      // (Windows) each argument goes into the command line as it stands, quotes and all
};

#ifdef _WIN32

// The handle is null when the program could not be started; the messages path is set either way.
struct process {
    HANDLE handle;
    fs::path messages;
};

// A command line that CommandLineToArgvW splits back into `args`.
inline std::wstring quoted(const std::wstring& arg) {
    // An empty argument must take the quoted path, since without quotes it would vanish from the
    // command line.
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote, so they are held back until the next
        // character is known. One backslash then a quote becomes 2 * 1 + 1 = 3 backslashes and the
        // quote; one before a letter stays one.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // Trailing backslashes stand before the closing quote and are doubled, or the last would
    // escape it and the argument would run on into the next.
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

inline std::wstring wide(const std::string& text) {
    // UTF-16 never needs more units than UTF-8 has bytes, so this size is enough; a two-byte
    // letter gives one unit, and the resize drops the rest.
    std::wstring out(text.size(), L'\0');
    int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                     static_cast<int>(out.size()));
    out.resize(static_cast<std::size_t>(size > 0 ? size : 0));
    return out;
}

// Descriptors cannot be closed or handed over here; the tests that need
// that are POSIX only.
inline process start(const fs::path& dir, const std::vector<std::string>& args, const options& how) {
    static int runs = 0;
    fs::path messages = dir.parent_path() / (dir.filename().string() + "." + std::to_string(++runs) + ".messages");
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE err = ::CreateFileW(messages.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    std::wstring line = quoted(wide(how.program));
    for (const std::string& arg : args) line += L" " + (how.as_typed ? wide(arg) : quoted(wide(arg)));
    for (const auto& [name, value] : how.environment)
        ::SetEnvironmentVariableW(wide(name).c_str(), wide(value).c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    HANDLE in = how.input.empty() ? nullptr
                                  : ::CreateFileW(how.input.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                  &inherited, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE out = how.output.empty() ? nullptr
                                    : ::CreateFileW(how.output.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                                    &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    startup.hStdInput = in ? in : ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out ? out : ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = err;
    PROCESS_INFORMATION child{};
    bool started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.wstring().c_str(),
                                    &startup, &child);
    for (const auto& [name, value] : how.environment) ::SetEnvironmentVariableW(wide(name).c_str(), nullptr);
    ::CloseHandle(err);
    if (in) ::CloseHandle(in);
    if (out) ::CloseHandle(out);
    if (!started) return {nullptr, messages};
    ::CloseHandle(child.hThread);
    return {child.hProcess, messages};
}

// A status holds its low eight bits, as on POSIX: -1 is 255.
inline outcome finish(const process& running) {
    // Without a handle there is nothing to wait for, and the status keeps its default.
    outcome result;
    if (running.handle) {
        DWORD code = 0;
        ::WaitForSingleObject(running.handle, INFINITE);
        ::GetExitCodeProcess(running.handle, &code);
        ::CloseHandle(running.handle);
        result.status = static_cast<int>(code & 0xFF);
    }
    result.messages = read_file(running.messages);
    fs::remove(running.messages);
    return result;
}

#else

// The emulator, with its arguments, that a cross build's program runs
// under: the words of BLOCKCFG_RUNNER, split at '|'.
inline std::vector<std::string> runner() {
#ifdef BLOCKCFG_RUNNER
    std::string_view all = BLOCKCFG_RUNNER;
#else
    std::string_view all;
#endif
    std::vector<std::string> words;
    while (!all.empty()) {
        std::size_t end = all.find('|');
        // With no '|' left, the end is npos and the rest is the last word: "a|-b|c" gives a, -b
        // and c.
        words.emplace_back(all.substr(0, end));
        all.remove_prefix(end == std::string_view::npos ? all.size() : end + 1);
    }
    return words;
}

struct process {
    pid_t pid;
    fs::path messages;
    std::optional<int> ended;  // the wait status, where stopped() saw it end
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
        int in = how.input.empty() ? -1 : ::open(how.input.c_str(), O_RDONLY);
        int out = how.output.empty() ? -1 : ::open(how.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if ((in >= 0 && ::dup2(in, STDIN_FILENO) < 0) || (out >= 0 && ::dup2(out, STDOUT_FILENO) < 0)) ::_exit(127);
        for (const auto& [name, value] : how.environment) ::setenv(name.c_str(), value.c_str(), 1);
        for (int fd : how.closed) ::close(fd);
        if (how.file_size_limit >= 0) {
            struct rlimit limit {
                static_cast<rlim_t>(how.file_size_limit), static_cast<rlim_t>(how.file_size_limit)
            };
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
        }
        std::vector<std::string> words = runner();
        words.push_back(how.program);
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return {child, messages, std::nullopt};
}

// Waits until the run stops itself (SIGSTOP) or ends: true where it
// stopped, to go on with resume(); where it ended, finish() tells how.
inline bool stopped(process& running) {
    int wait_status = 0;
    ::waitpid(running.pid, &wait_status, WUNTRACED);
    if (WIFSTOPPED(wait_status)) return true;
    running.ended = wait_status;
    return false;
}

inline void resume(const process& running) { ::kill(running.pid, SIGCONT); }

inline outcome finish(const process& running) {
    int wait_status = running.ended.value_or(0);
    if (!running.ended) ::waitpid(running.pid, &wait_status, 0);
    outcome result;
    if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
    result.messages = read_file(running.messages);
    fs::remove(running.messages);
    return result;
}

#endif

inline outcome run(const fs::path& dir, const std::vector<std::string>& args, const options& how = {}) {
    return finish(start(dir, args, how));
}

}  // namespace child_run
