#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "driver/translate_source.h"
#include "translate/output_file.h"

namespace {

// A signal that would end the run first cuts every open output to what
// reached it; then the signal's own action ends the process, so that the
// caller still sees which signal it was.
extern "C" void end_on_signal(int signal_number) {
    cut_open_outputs();
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void cut_outputs_on_signals() {
    const int ending[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1, SIGUSR2,
                          SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
    struct sigaction action {};
    action.sa_handler = end_on_signal;
    // A second signal waits until the first has done its work; the raise in
    // the handler comes through at once.
    sigemptyset(&action.sa_mask);
    for (int signal_number : ending) sigaddset(&action.sa_mask, signal_number);
    action.sa_flags = SA_NODEFER;
    for (int signal_number : ending) ::sigaction(signal_number, &action, nullptr);
}

// A standard stream started closed is opened on /dev/null, so that its
// descriptor is not handed to a file and its writes go nowhere.
void fill_closed_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0) continue;
        int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    fill_closed_standard_descriptors();
    cut_outputs_on_signals();
    // Progress lines are not worth the output: when whoever reads standard
    // error goes away, writing to it fails quietly instead of ending the run
    // between two writes of an output file.
    std::signal(SIGPIPE, SIG_IGN);
    // Progress lines come by the thousand on large sources; buffer them
    // unless someone is watching. The buffer is given, because stdio ignores
    // the size of one it allocates itself and takes a 4 KB one.
    static char progress_buffer[std::size_t{64} << 10];
    if (!::isatty(STDERR_FILENO)) std::setvbuf(stderr, progress_buffer, _IOFBF, sizeof progress_buffer);
    int status;
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        status = run_blockcfg(args, stderr);
    } catch (const std::bad_alloc&) {
        std::fputs("Out of memory\n", stderr);
        status = 1;
    }
    std::fflush(stderr);
    return status;
}
