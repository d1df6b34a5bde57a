// The POSIX side of replacing a file whole: what blockcfg-fmt -w does.
#include "platform/platform.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if __has_include(<sys/xattr.h>) && defined(__linux__)
#define BLOCKCFG_XATTR 1
#include <sys/xattr.h>
#endif

#include "platform/posix.h"

namespace platform {

namespace {

// The file written beside the target, for the signal handler to remove: a
// fixed buffer, since the handler may not allocate.
char pending_temporary[4096];
std::atomic<bool> temporary_pending{false};

extern "C" void remove_temporary_and_end(int signal_number) {
    if (temporary_pending.load()) ::unlink(pending_temporary);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

// Every signal whose default ends the process, but those a fault in the
// program raises (its own state is then not to be trusted).
constexpr int ending_signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1,
                                  SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF,
#ifdef SIGPOLL
                                  SIGPOLL,
#endif
#ifdef SIGPWR
                                  SIGPWR,
#endif
                                  SIGTRAP};

// A signal that the run's owner left ignored stays ignored. A file size
// limit (SIGXFSZ) makes the write fail with EFBIG instead, which is said.
void remove_temporary_on_signals() {
    static const bool installed = [] {
        struct sigaction action {
        }, before{};
        action.sa_handler = remove_temporary_and_end;
        sigemptyset(&action.sa_mask);
        for (int signal_number : ending_signals)
            if (::sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
                ::sigaction(signal_number, &action, nullptr);
        ::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)installed;
}

// Holds off every catchable signal while the bytes of a file change in
// place; they come once it is whole again.
struct signals_held {
    sigset_t before{};
    signals_held() {
        sigset_t all;
        sigfillset(&all);
        ::sigprocmask(SIG_BLOCK, &all, &before);
    }
    ~signals_held() { ::sigprocmask(SIG_SETMASK, &before, nullptr); }
};

bool write_all(int fd, std::string_view text) { return write_output({fd}, text) == text.size(); }

// The extended attributes (ACLs among them) of `from`, set on `to`; false
// when any of them cannot be.
bool copy_attributes(const char* from, int to) {
#if BLOCKCFG_XATTR
    ssize_t size = ::listxattr(from, nullptr, 0);
    if (size <= 0) return size == 0 || errno == ENOTSUP;
    std::vector<char> names(static_cast<std::size_t>(size));
    size = ::listxattr(from, names.data(), names.size());
    if (size < 0) return false;
    for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1) {
        ssize_t length = ::getxattr(from, name, nullptr, 0);
        if (length < 0) return false;
        std::vector<char> value(static_cast<std::size_t>(length));
        length = ::getxattr(from, name, value.data(), value.size());
        if (length < 0 || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(length), 0) != 0) return false;
    }
#else
    (void)from;
    (void)to;
#endif
    return true;
}

bool still_as_read(const char* path, const file_stamp& stamp, struct stat& status, std::string& reason) {
    if (::stat(path, &status) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (stamp_of(status) == stamp) return true;
    reason = "it changed since it was read, so it is left as it is";
    return false;
}

// Whether the file holds `text` still: a write of the same size whose
// times were set back, within the clock's tick, leaves its status as it
// was read.
bool still_holds(const char* path, std::string_view text, std::string& reason) {
    int fd = open_descriptor(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    char buffer[65536];
    std::size_t done = 0;
    bool same = true;
    for (ssize_t got; same;) {
        got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            same = got == 0 && done == text.size();
            break;
        }
        std::size_t size = static_cast<std::size_t>(got);
        same = done + size <= text.size() && std::memcmp(buffer, text.data() + done, size) == 0;
        done += size;
    }
    ::close(fd);
    if (!same) reason = "it changed since it was read, so it is left as it is";
    return same;
}

bool write_at_start(int fd, std::string_view text) {
    return ::lseek(fd, 0, SEEK_SET) == 0 && write_all(fd, text) &&
           ::ftruncate(fd, static_cast<off_t>(text.size())) == 0;
}

// Every name of the file sees the new text. The space for it is taken
// before a byte changes, so that a full disk fails the rewrite while the
// file is still whole; a call that fails after that puts the old text
// back, which fits where it stood.
bool rewrite_in_place(const char* path, std::string_view text, std::string_view old_text, std::string& reason) {
    int fd = open_descriptor(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    bool ok = true;
    {
        // Taking the space lengthens the file with zeros, so it is a change
        // of the file too: signals wait from here until the text is whole.
        signals_held held;
        if (text.size() > old_text.size()) {
            int error = ::posix_fallocate(fd, 0, static_cast<off_t>(text.size()));
            // Where the file system cannot reserve, the rewrite could fail halfway.
            if (error != 0) {
                reason = error == EINVAL || error == EOPNOTSUPP
                             ? "its other names would see it half written: the file system cannot reserve the space "
                               "first"
                             : std::strerror(error);
                ok = false;
                if (::ftruncate(fd, static_cast<off_t>(old_text.size())) != 0) write_at_start(fd, old_text);
            }
        }
        if (ok) {
            ok = write_at_start(fd, text) && ::fsync(fd) == 0;
            if (!ok) {
                reason = std::strerror(errno);
                write_at_start(fd, old_text);
                ::fsync(fd);
            }
        }
    }
    if (::close(fd) != 0 && ok) {
        reason = std::strerror(errno);
        ok = false;
    }
    return ok;
}

// A file that its owner made read-only is not rewritten, though the
// folder would allow a rename over it.
bool writable(const char* path, const struct stat& status, std::string& reason) {
    if ((status.st_mode & 0222) != 0) {
        if (::access(path, W_OK) == 0) return true;
        // Only a refusal says that it is read-only; an I/O error says itself.
        if (errno != EACCES && errno != EROFS && errno != EPERM) {
            reason = std::strerror(errno);
            return false;
        }
    }
    reason = "it is read-only";
    return false;
}

// Removes the file written beside the target unless it was renamed over
// it, however the replace ends (running out of memory included).
struct temporary_file {
    bool created = false;
    ~temporary_file() {
        if (created) ::unlink(pending_temporary);
        temporary_pending = false;
    }
};

}  // namespace

bool replace_file(const std::string& path, std::string_view text, std::string_view old_text, const file_stamp& stamp,
                  std::string& reason) {
    std::error_code ignored;
    std::filesystem::path target = std::filesystem::canonical(path, ignored);
    if (target.empty()) target = path;
    struct stat status {};
    if (!still_as_read(target.c_str(), stamp, status, reason) || !writable(target.c_str(), status, reason))
        return false;
    remove_temporary_on_signals();
    if (status.st_nlink > 1)
        return still_holds(target.c_str(), old_text, reason) &&
               rewrite_in_place(target.c_str(), text, old_text, reason);
    // A short name of its own, which fits wherever the target's does.
    std::string temporary = (target.parent_path() / ".blockcfg-fmt-XXXXXX").string();
    if (temporary.size() >= sizeof pending_temporary)
        return still_holds(target.c_str(), old_text, reason) &&
               rewrite_in_place(target.c_str(), text, old_text, reason);
    std::memcpy(pending_temporary, temporary.c_str(), temporary.size() + 1);
    temporary_file beside;
    temporary_pending = true;
    int fd = ::mkstemp(pending_temporary);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    beside.created = true;
    // Where the new file cannot be given everything the old one had, the
    // old one is rewritten instead.
    bool kept = (::fchown(fd, status.st_uid, status.st_gid) == 0 ||
                 (status.st_uid == ::geteuid() && status.st_gid == ::getegid())) &&
                ::fchmod(fd, status.st_mode & 07777) == 0 && copy_attributes(target.c_str(), fd);
    bool ok = kept && write_all(fd, text) && ::fsync(fd) == 0;
    int saved = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && !(still_as_read(target.c_str(), stamp, status, reason) && still_holds(target.c_str(), old_text, reason)))
        return false;
    ok = ok && ::rename(pending_temporary, target.c_str()) == 0;
    if (!ok) saved = errno;
    if (ok) {
        temporary_pending = false;
        beside.created = false;
    }
    if (!kept) {
        ::unlink(pending_temporary);
        beside.created = false;
        return still_holds(target.c_str(), old_text, reason) &&
               rewrite_in_place(target.c_str(), text, old_text, reason);
    }
    if (!ok) reason = std::strerror(saved);
    return ok;
}

}  // namespace platform
