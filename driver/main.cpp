#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "driver/translate_source.h"

int main(int argc, char** argv) {
    // Progress lines are not worth the output: when whoever reads standard
    // error goes away, writing to it fails quietly instead of ending the run
    // between two writes of an output file.
    std::signal(SIGPIPE, SIG_IGN);
    // Progress lines come by the thousand on large sources; buffer them
    // unless someone is watching.
    if (!::isatty(STDERR_FILENO)) std::setvbuf(stderr, nullptr, _IOFBF, std::size_t{64} << 10);
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = run_blockcfg(args, stderr);
    std::fflush(stderr);
    return status;
}
