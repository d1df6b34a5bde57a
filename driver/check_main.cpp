#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "driver/check_command.h"

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    int status;
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        status = run_blockcfg_check(args, {stdout, stderr, ::isatty(STDERR_FILENO) == 1,
                                           std::getenv("NO_COLOR") != nullptr});
    } catch (const std::bad_alloc&) {
        std::fputs("blockcfg-check: Out of memory\n", stderr);
        status = 1;
    }
    if (std::fflush(stdout) != 0 && status == 0) status = 1;
    return status;
}
