// Starting another program and collecting what it prints, on POSIX.
#include "platform/platform.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Locates programs through the running one's own path, and runs one to its end over a pipe. The
// parent reads until end of file and only then waits for the exit status: a child that filled the
// pipe while the parent waited first would block for good.
extern char** environ;

namespace platform {

std::string own_executable() {
    char path[PATH_MAX];
    ssize_t size = ::readlink("/proc/self/exe", path, sizeof path);
    // readlink cuts a long path silently, so a result that fills the buffer counts as unknown.
    return size > 0 && static_cast<std::size_t>(size) < sizeof path ? std::string(path, static_cast<std::size_t>(size))
                                                                    : std::string();
}

std::string program_beside(const std::string& name) {
    std::string self = own_executable();
    std::size_t slash = self.rfind('/');
    return slash == std::string::npos ? std::string() : self.substr(0, slash + 1) + name;
}

program_run run_program(const std::string& program, const std::vector<std::string>& args) {
    program_run run;
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        run.reason = std::strerror(errno);
        return run;
    }
    ::fcntl(pipe_ends[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(pipe_ends[1], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The duplicates on 1 and 2 lose close-on-exec, so the child keeps these and no other copy of
    // the pipe.
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    int failed = program.find('/') == std::string::npos
                     ? ::posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ)
                     : ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    if (failed) {
        ::close(pipe_ends[0]);
        // posix_spawn returns its error number instead of setting errno.
        run.reason = std::strerror(failed);
        return run;
    }
    run.started = true;
    char buffer[4096];
    // End of file comes once every write end is closed, the parent's own included; a descendant
    // that keeps one open prolongs the loop.
    for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        run.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe_ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    // Exit status 3 gives 3; an end by SIGTERM (15) gives 143.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    return run;
}

}  // namespace platform
