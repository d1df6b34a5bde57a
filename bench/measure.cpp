// Runs a command repeatedly and prints the median wall time in seconds and
// the largest peak resident size in KB:
//   bench_measure RUNS COMMAND [ARG...]
// A helper of its own, so that the peak measured is the command's alone and
// not that of a large parent it was forked from. Status 1 counts as a run
// where BENCH_STATUS_1 is set (blockcfg-fmt --check of a file it would change).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    int runs = std::atoi(argv[1]);
    bool one_is_ok = std::getenv("BENCH_STATUS_1") != nullptr;
    std::vector<double> seconds;
    long peak = 0;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        pid_t child = ::fork();
        if (child == 0) {
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execv(argv[2], argv + 2);
            ::_exit(127);
        }
        int status = 0;
        rusage usage{};
        ::wait4(child, &status, 0, &usage);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && !(one_is_ok && WEXITSTATUS(status) == 1))) {
            std::fprintf(stderr, "%s failed\n", argv[2]);
            return 1;
        }
        peak = std::max(peak, usage.ru_maxrss);
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("%.6f %ld\n", seconds[seconds.size() / 2], peak);
    return 0;
}
