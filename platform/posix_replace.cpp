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

void remove_temporary_on_signals() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = remove_temporary_and_end;
        sigemptyset(&action.sa_mask);
        for (int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) ::sigaction(signal_number, &action, nullptr);
        return true;
    }();
    (void)installed;
}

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

// Every name of the file sees the new text; a failure halfway leaves a
// prefix of it, as writing in place must.
bool rewrite_in_place(const char* path, std::string_view text, std::string& reason) {
    int fd = open_descriptor(path, O_WRONLY);
    bool ok =
        fd >= 0 && write_all(fd, text) && ::ftruncate(fd, static_cast<off_t>(text.size())) == 0 && ::fsync(fd) == 0;
    if (!ok) reason = std::strerror(errno);
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        reason = std::strerror(errno);
        ok = false;
    }
    return ok;
}

}  // namespace

bool replace_file(const std::string& path, std::string_view text, const file_stamp& stamp, std::string& reason) {
    std::error_code ignored;
    std::filesystem::path target = std::filesystem::canonical(path, ignored);
    if (target.empty()) target = path;
    struct stat status {};
    if (!still_as_read(target.c_str(), stamp, status, reason)) return false;
    if (status.st_nlink > 1) return rewrite_in_place(target.c_str(), text, reason);
    // A short name of its own, which fits wherever the target's does.
    std::string temporary = (target.parent_path() / ".blockcfg-fmt-XXXXXX").string();
    if (temporary.size() >= sizeof pending_temporary) return rewrite_in_place(target.c_str(), text, reason);
    remove_temporary_on_signals();
    std::memcpy(pending_temporary, temporary.c_str(), temporary.size() + 1);
    int fd = ::mkstemp(pending_temporary);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    temporary_pending = true;
    // Where the new file cannot be given everything the old one had, the
    // old one is rewritten instead.
    bool kept = (::fchown(fd, status.st_uid, status.st_gid) == 0 ||
                 (status.st_uid == ::geteuid() && status.st_gid == ::getegid())) &&
                ::fchmod(fd, status.st_mode & 07777) == 0 && copy_attributes(target.c_str(), fd);
    bool ok = kept && write_all(fd, text) && ::fsync(fd) == 0;
    int saved = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && !still_as_read(target.c_str(), stamp, status, reason)) {
        ::unlink(pending_temporary);
        temporary_pending = false;
        return false;
    }
    ok = ok && ::rename(pending_temporary, target.c_str()) == 0;
    if (!ok) saved = errno;
    if (!ok) ::unlink(pending_temporary);
    temporary_pending = false;
    if (!kept) return rewrite_in_place(target.c_str(), text, reason);
    if (!ok) reason = std::strerror(saved);
    return ok;
}

}  // namespace platform
