#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "driver/fmt_command.h"

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    int status;
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        status = run_blockcfg_fmt(args, {stdin, stdout, stderr});
    } catch (const std::bad_alloc&) {
        std::fputs("blockcfg-fmt: Out of memory\n", stderr);
        status = 1;
    }
    if (std::fflush(stdout) != 0 && status == 0) status = 1;
    return status;
}
