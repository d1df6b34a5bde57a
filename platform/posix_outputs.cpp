// The POSIX side of writing outputs in place: open without truncation,
// a whole-file lock against a second writer, writes, the cut at close, and
// the registry of open outputs that a signal handler cuts.
#include "platform/platform.h"

#include <cerrno>
#include <csignal>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/open_outputs.h"
#include "platform/posix.h"
#include "platform/faults.h"

namespace platform {

namespace {

// Closing any descriptor of a file drops every lock this process holds on
// it. A refused file may be the index under another name, whose lock must
// hold while the index is written, so its descriptor is closed only once no
// output is open any more.
int deferred_fds[4] = {-1, -1, -1, -1};

void close_deferred_when_idle() {
    if (any_open()) return;
    for (int& fd : deferred_fds)
        if (fd >= 0) ::close(std::exchange(fd, -1));
}

// Waits while another run writes the same file.
bool lock_whole_file(int fd) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int result;
    do result = ::fcntl(fd, F_SETLKW, &whole);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

void close_refused(int fd) {
    for (int& slot : deferred_fds) {
        if (slot >= 0) continue;
        slot = fd;
        close_deferred_when_idle();
        return;
    }
    ::close(fd);
}

}  // namespace

bool open_output(const std::string& path, std::span<const file_identity> refused, bool locked, output_handle& file,
                 output_status& status) {
    if (faults::trip(faults::seam_call::open_output)) return false;
    int fd = open_descriptor(path.c_str(), O_WRONLY | O_CREAT, 0666);
    if (fd < 0) return false;
    // Locked before it is looked at, so that the size seen is the one the
    // lock keeps.
    struct stat seen {};
    bool usable = (!locked || lock_whole_file(fd)) && ::fstat(fd, &seen) == 0;
    file_identity identity = stamp_of(seen).identity;
    for (const file_identity& other : refused) usable = usable && identity != other;
    if (!usable) {
        close_refused(fd);
        return false;
    }
    file.handle = fd;
    status.regular = S_ISREG(seen.st_mode);
    status.size = status.regular ? seen.st_size : -1;
    status.identity = identity;
    status.modified = stamp_of(seen).modified;
    register_open(fd, status.size);
    return true;
}

std::size_t write_output(output_handle file, std::string_view bytes) {
    if (faults::trip(faults::seam_call::write_output)) bytes = bytes.substr(0, bytes.size() / 2);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = ::write(static_cast<int>(file.handle), bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    return done;
}

bool truncate_output(output_handle file, std::int64_t size) {
    if (faults::trip(faults::seam_call::truncate_output)) return false;
    int result;
    do result = ::ftruncate(static_cast<int>(file.handle), static_cast<off_t>(size));
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool touch_output(output_handle file) {
    if (faults::trip(faults::seam_call::touch_output)) return false;
    return ::futimens(static_cast<int>(file.handle), nullptr) == 0;
}

bool close_output(output_handle& file) {
    int fd = static_cast<int>(std::exchange(file.handle, -1));
    register_closed(fd);
    // On Linux the descriptor is gone even when close reports EINTR.
    bool closed = ::close(fd) == 0 || errno == EINTR;
    close_deferred_when_idle();
    return closed && !faults::trip(faults::seam_call::close_output);
}

void cut_open_outputs() noexcept {
    for_each_open([](native_handle handle, std::int64_t old_size) {
        int fd = static_cast<int>(handle);
        if (old_size <= 0) return;
        // Every byte written so far stands before the file offset.
        off_t reached = ::lseek(fd, 0, SEEK_CUR);
        if (reached >= 0 && reached < old_size) ::ftruncate(fd, reached);
    });
}

namespace {

// A signal that would end the run first cuts every open output to what
// reached it; then the signal's own action ends the process, so that the
// caller still sees which signal it was.
extern "C" void end_on_signal(int signal_number) {
    cut_open_outputs();
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

}  // namespace

void cut_outputs_when_interrupted() {
    const int ending[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1, SIGUSR2,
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

}  // namespace platform
