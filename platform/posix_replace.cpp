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

// Whether the open file holds `text` still: a write of the same size whose
// times were set back, within the clock's tick, leaves its status as it
// was read.
bool holds(int fd, std::string_view text, std::string& reason) {
    char buffer[65536];
    std::size_t done = 0;
    bool same = true;
    for (ssize_t got; same;) {
        got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            same = got == 0 && done == text.size();
            break;
        }
        std::size_t size = static_cast<std::size_t>(got);
        same = done + size <= text.size() && std::memcmp(buffer, text.data() + done, size) == 0;
        done += size;
    }
    if (!same) reason = "it changed since it was read, so it is left as it is";
    return same;
}

bool still_holds(const char* path, std::string_view text, std::string& reason) {
    int fd = open_descriptor(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    bool same = holds(fd, text, reason);
    ::close(fd);
    return same;
}

// Writes `text` from the file's first byte on, without moving the
// descriptor's offset (so that no seek can fail between the writes); how
// many bytes reached the file.
std::size_t write_from_start(int fd, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t put = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    return done;
}

bool cut_to(int fd, std::size_t size) {
    int result;
    do result = ::ftruncate(fd, static_cast<off_t>(size));
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// Takes the disk space for `size` bytes without lengthening the file, so
// that no reader sees it end in zeros. 0, or the error.
int reserve(int fd, std::size_t size) {
#if defined(__linux__)
    int result;
    do result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
#else
    (void)fd;
    (void)size;
    return EOPNOTSUPP;
#endif
}

// Puts the old text back after `written` bytes of the new one reached the
// file (all of the old text where it was already cut short): only the bytes
// that changed, then the old length.
void put_back(int fd, std::string_view old_text, std::size_t written, bool cut) {
    std::size_t changed = cut ? old_text.size() : std::min(written, old_text.size());
    write_from_start(fd, old_text.substr(0, changed));
    cut_to(fd, old_text.size());
    ::fsync(fd);
}

// Every name of the file sees the new text. The space for a longer text is
// taken before a byte changes, so that a full disk fails the rewrite while
// the file is still whole, and the text goes in with one write where the
// system takes it whole: a reader sees the old text or the new one (a
// shorter text shows the old one's last bytes after it until the file is
// cut). A call that fails puts back the bytes it changed.
bool rewrite_in_place(const char* path, std::string_view text, std::string_view old_text, std::string& reason) {
    int fd = open_descriptor(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    bool ok = true;
    {
        // Signals wait from the first change until the text is whole.
        signals_held held;
        if (text.size() > old_text.size()) {
            // Where the file system cannot reserve, the rewrite could fail halfway.
            if (int error = reserve(fd, text.size()); error != 0) {
                reason = error == EINVAL || error == EOPNOTSUPP || error == ENOSYS
                             ? "its other names would see it half written: the file system cannot reserve the space "
                               "first"
                             : std::strerror(error);
                ok = false;
            }
        }
        // The last look before a byte changes, through the descriptor that
        // writes: a change after it, and before the write a moment later, is
        // overwritten (no lock binds the programs that are not ours).
        if (ok && !holds(fd, old_text, reason)) ok = false;
        if (ok) {
            std::size_t written = write_from_start(fd, text);
            bool cut = false;
            ok = written == text.size() && (text.size() >= old_text.size() || (cut = cut_to(fd, text.size()))) &&
                 ::fsync(fd) == 0;
            if (!ok) {
                reason = std::strerror(errno);
                put_back(fd, old_text, written, cut);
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

// Puts the file written beside the target in its place. Where the system
// swaps two names in one step, the old file is looked at after the swap,
// under the name beside: where it changed until that moment (another
// program wrote it, or renamed its own file over it), the two are swapped
// back and the change stands. Elsewhere the last look comes just before
// the rename.
bool put_in_place(const char* target, std::string_view old_text, temporary_file& beside, std::string& reason) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    {
        // A signal between the swaps would remove the old text.
        signals_held held;
        if (::renameat2(AT_FDCWD, pending_temporary, AT_FDCWD, target, RENAME_EXCHANGE) == 0) {
            if (still_holds(pending_temporary, old_text, reason)) {
                ::unlink(pending_temporary);
                beside.created = false;
                temporary_pending = false;
                return true;
            }
            if (::renameat2(AT_FDCWD, pending_temporary, AT_FDCWD, target, RENAME_EXCHANGE) == 0) return false;
            // The changed file cannot go back: it is kept, and said where.
            beside.created = false;
            temporary_pending = false;
            reason = "it changed as it was replaced; what it held is kept in " + std::string(pending_temporary);
            return false;
        }
        // File systems that cannot swap say so; they get the rename.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            reason = std::strerror(errno);
            return false;
        }
    }
#endif
    if (!still_holds(target, old_text, reason)) return false;
    if (::rename(pending_temporary, target) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    beside.created = false;
    temporary_pending = false;
    return true;
}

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
    if (status.st_nlink > 1) return rewrite_in_place(target.c_str(), text, old_text, reason);
    // A short name of its own, which fits wherever the target's does.
    std::string temporary = (target.parent_path() / ".blockcfg-fmt-XXXXXX").string();
    if (temporary.size() >= sizeof pending_temporary) return rewrite_in_place(target.c_str(), text, old_text, reason);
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
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!kept) {
        ::unlink(pending_temporary);
        beside.created = false;
        return rewrite_in_place(target.c_str(), text, old_text, reason);
    }
    if (!ok) {
        reason = std::strerror(saved);
        return false;
    }
    return still_as_read(target.c_str(), stamp, status, reason) &&
           put_in_place(target.c_str(), old_text, beside, reason);
}

}  // namespace platform
