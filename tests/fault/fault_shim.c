/* Preloaded into a run of blockcfg, fails one chosen call of the program:
 *
 *   BLOCKCFG_FAULT_CALL   open, read, write, close, fstat, ftruncate, futimens, malloc,
 *                         mmap, access, or, for blockcfg-fmt -w, fsync, fchmod, fchown,
 *                         rename, renameat2, pread, pwrite, lseek or fallocate; several
 *                         names between commas are counted as one
 *   BLOCKCFG_FAULT_N      which call of that function fails, counting from 1
 *   BLOCKCFG_FAULT_MODE   fail (return an error), eintr (return EINTR without
 *                         doing anything, as a signal would), short (move only
 *                         half the bytes; read and write), persist (fail that
 *                         call and every later one), stop (stop the process
 *                         with SIGSTOP before the call, which is then made, so
 *                         that the test can look at the files between calls)
 *   BLOCKCFG_FAULT_ERRNO  the error number for fail
 *
 * When the fault is injected one byte is written to descriptor 100, so that
 * the test knows when N has passed the last call. Calls inside the C library
 * (its stdio, the loader) do not come through here, so the count is the
 * program's own.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);

enum mode { mode_fail, mode_eintr, mode_short, mode_persist, mode_stop };

static const char* fault_call;
static long fault_n;
static enum mode fault_mode;
static int fault_errno;
static long calls;
static int configured;

static void configure(void) {
    if (configured) return;
    configured = 1;
    fault_call = getenv("BLOCKCFG_FAULT_CALL");
    const char* n = getenv("BLOCKCFG_FAULT_N");
    const char* mode = getenv("BLOCKCFG_FAULT_MODE");
    const char* number = getenv("BLOCKCFG_FAULT_ERRNO");
    fault_n = n ? atol(n) : 0;
    fault_mode = !mode || !strcmp(mode, "fail") ? mode_fail
                 : !strcmp(mode, "eintr")       ? mode_eintr
                 : !strcmp(mode, "persist")     ? mode_persist
                 : !strcmp(mode, "stop")        ? mode_stop
                                                : mode_short;
    fault_errno = number ? atoi(number) : EIO;
}

/* Whether `name` is one of the comma-separated names of `list`. */
static int listed(const char* list, const char* name) {
    size_t length = strlen(name);
    for (const char* at = list; at; at = strchr(at, ',') ? strchr(at, ',') + 1 : NULL)
        if (!strncmp(at, name, length) && (at[length] == ',' || at[length] == 0)) return 1;
    return 0;
}

/* The mode when this call of `name` is one to fault, or -1. A persisting
 * fault fails as `fail` does; a stop has been made when this returns. */
static int faulted(const char* name) {
    configure();
    if (!fault_call || !listed(fault_call, name)) return -1;
    ++calls;
    if (calls < fault_n || (calls > fault_n && fault_mode != mode_persist)) return -1;
    if (calls == fault_n) syscall(SYS_write, 100, "!", 1);
    if (fault_mode == mode_stop) {
        syscall(SYS_kill, syscall(SYS_getpid), SIGSTOP);
        return -1;
    }
    return fault_mode == mode_persist ? (int)mode_fail : (int)fault_mode;
}

static void* next(const char* name) { return dlsym(RTLD_NEXT, name); }

#define FAIL_WITH(number) \
    do {                  \
        errno = (number); \
        return -1;        \
    } while (0)

static int open_faulted(const char* name, const char* path, int flags, va_list args) {
    mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    int (*real)(const char*, int, ...) = next(name);
    switch (faulted("open")) {
    case mode_fail: FAIL_WITH(fault_errno);
    case mode_eintr: FAIL_WITH(EINTR);
    default: return real(path, flags, mode);
    }
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    int fd = open_faulted("open", path, flags, args);
    va_end(args);
    return fd;
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    int fd = open_faulted("open64", path, flags, args);
    va_end(args);
    return fd;
}

ssize_t read(int fd, void* buffer, size_t count) {
    ssize_t (*real)(int, void*, size_t) = next("read");
    switch (faulted("read")) {
    case mode_fail: FAIL_WITH(fault_errno);
    case mode_eintr: FAIL_WITH(EINTR);
    case mode_short: return real(fd, buffer, count > 1 ? count / 2 : count);
    default: return real(fd, buffer, count);
    }
}

ssize_t write(int fd, const void* buffer, size_t count) {
    ssize_t (*real)(int, const void*, size_t) = next("write");
    switch (faulted("write")) {
    case mode_fail: FAIL_WITH(fault_errno);
    case mode_eintr: FAIL_WITH(EINTR);
    case mode_short: return real(fd, buffer, count > 1 ? count / 2 : count);
    default: return real(fd, buffer, count);
    }
}

/* Linux closes the descriptor even when close reports an error. */
int close(int fd) {
    int (*real)(int) = next("close");
    int mode = faulted("close");
    int result = real(fd);
    if (mode == mode_fail) FAIL_WITH(fault_errno);
    if (mode == mode_eintr) FAIL_WITH(EINTR);
    return result;
}

static int fstat_faulted(const char* name, int fd, struct stat* status) {
    int (*real)(int, struct stat*) = next(name);
    if (faulted("fstat") >= 0) FAIL_WITH(fault_errno);
    return real(fd, status);
}

int fstat(int fd, struct stat* status) { return fstat_faulted("fstat", fd, status); }
int fstat64(int fd, struct stat64* status) { return fstat_faulted("fstat64", fd, (struct stat*)status); }

static int ftruncate_faulted(const char* name, int fd, off_t length) {
    int (*real)(int, off_t) = next(name);
    switch (faulted("ftruncate")) {
    case mode_fail: FAIL_WITH(fault_errno);
    case mode_eintr: FAIL_WITH(EINTR);
    default: return real(fd, length);
    }
}

int ftruncate(int fd, off_t length) { return ftruncate_faulted("ftruncate", fd, length); }
int ftruncate64(int fd, off_t length) { return ftruncate_faulted("ftruncate64", fd, length); }

int futimens(int fd, const struct timespec times[2]) {
    int (*real)(int, const struct timespec*) = next("futimens");
    if (faulted("futimens") >= 0) FAIL_WITH(fault_errno);
    return real(fd, times);
}

void* malloc(size_t size) {
    if (faulted("malloc") >= 0) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_malloc(size);
}

/* A source is mapped where the system allows and read where it refuses.
 * While reads are faulted every mapping of a file is refused, so that the
 * reads are there to fault. */
static void* mmap_faulted(const char* name, void* at, size_t size, int protection, int flags, int fd, off_t offset) {
    void* (*real)(void*, size_t, int, int, int, off_t) = next(name);
    configure();
    if (fd >= 0 && fault_call && !strcmp(fault_call, "read")) {
        errno = ENODEV;
        return MAP_FAILED;
    }
    if (faulted("mmap") >= 0) {
        errno = fault_errno;
        return MAP_FAILED;
    }
    return real(at, size, protection, flags, fd, offset);
}

void* mmap(void* at, size_t size, int protection, int flags, int fd, off_t offset) {
    return mmap_faulted("mmap", at, size, protection, flags, fd, offset);
}
void* mmap64(void* at, size_t size, int protection, int flags, int fd, off_t offset) {
    return mmap_faulted("mmap64", at, size, protection, flags, fd, offset);
}

int fsync(int fd) {
    int (*real)(int) = next("fsync");
    switch (faulted("fsync")) {
    case mode_fail: FAIL_WITH(fault_errno);
    case mode_eintr: FAIL_WITH(EINTR);
    default: return real(fd);
    }
}

int fchmod(int fd, mode_t mode) {
    int (*real)(int, mode_t) = next("fchmod");
    if (faulted("fchmod") >= 0) FAIL_WITH(fault_errno);
    return real(fd, mode);
}

int fchown(int fd, uid_t owner, gid_t group) {
    int (*real)(int, uid_t, gid_t) = next("fchown");
    if (faulted("fchown") >= 0) FAIL_WITH(fault_errno);
    return real(fd, owner, group);
}

int access(const char* path, int mode) {
    int (*real)(const char*, int) = next("access");
    if (faulted("access") >= 0) FAIL_WITH(fault_errno);
    return real(path, mode);
}

int rename(const char* from, const char* to) {
    int (*real)(const char*, const char*) = next("rename");
    if (faulted("rename") >= 0) FAIL_WITH(fault_errno);
    return real(from, to);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    ssize_t (*real)(int, void*, size_t, off_t) = next("pread");
    if (faulted("pread") >= 0) FAIL_WITH(fault_errno);
    return real(fd, buffer, count, offset);
}
ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
    ssize_t (*real)(int, void*, size_t, off_t) = next("pread64");
    if (faulted("pread") >= 0) FAIL_WITH(fault_errno);
    return real(fd, buffer, count, offset);
}

static ssize_t pwrite_faulted(const char* name, int fd, const void* buffer, size_t count, off_t offset) {
    ssize_t (*real)(int, const void*, size_t, off_t) = next(name);
    switch (faulted("pwrite")) {
    case mode_fail: FAIL_WITH(fault_errno);
    case mode_eintr: FAIL_WITH(EINTR);
    case mode_short: return real(fd, buffer, count > 1 ? count / 2 : count, offset);
    default: return real(fd, buffer, count, offset);
    }
}
ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    return pwrite_faulted("pwrite", fd, buffer, count, offset);
}
ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
    return pwrite_faulted("pwrite64", fd, buffer, count, offset);
}

static off_t lseek_faulted(const char* name, int fd, off_t offset, int whence) {
    off_t (*real)(int, off_t, int) = next(name);
    if (faulted("lseek") >= 0) FAIL_WITH(fault_errno);
    return real(fd, offset, whence);
}
off_t lseek(int fd, off_t offset, int whence) { return lseek_faulted("lseek", fd, offset, whence); }
off_t lseek64(int fd, off_t offset, int whence) { return lseek_faulted("lseek64", fd, offset, whence); }

int renameat2(int from_at, const char* from, int to_at, const char* to, unsigned int flags) {
    int (*real)(int, const char*, int, const char*, unsigned int) = next("renameat2");
    if (faulted("renameat2") >= 0) FAIL_WITH(fault_errno);
    return real(from_at, from, to_at, to, flags);
}

static int fallocate_faulted(const char* name, int fd, int mode, off_t offset, off_t length) {
    int (*real)(int, int, off_t, off_t) = next(name);
    if (faulted("fallocate") >= 0) FAIL_WITH(fault_errno);
    return real(fd, mode, offset, length);
}
int fallocate(int fd, int mode, off_t offset, off_t length) {
    return fallocate_faulted("fallocate", fd, mode, offset, length);
}
int fallocate64(int fd, int mode, off_t offset, off_t length) {
    return fallocate_faulted("fallocate64", fd, mode, offset, length);
}

/* Taking the space before an in-place rewrite; glibc's posix_fallocate
 * returns the error rather than setting errno. */
static int posix_fallocate_faulted(const char* name, int fd, off_t offset, off_t length) {
    int (*real)(int, off_t, off_t) = next(name);
    if (faulted("posix_fallocate") >= 0) return fault_errno;
    return real(fd, offset, length);
}

int posix_fallocate(int fd, off_t offset, off_t length) {
    return posix_fallocate_faulted("posix_fallocate", fd, offset, length);
}
int posix_fallocate64(int fd, off_t offset, off_t length) {
    return posix_fallocate_faulted("posix_fallocate64", fd, offset, length);
}

int flock(int fd, int operation) {
    int (*real)(int, int) = next("flock");
    switch (faulted("flock")) {
    case mode_fail: FAIL_WITH(fault_errno);
    case mode_eintr: FAIL_WITH(EINTR);
    default: return real(fd, operation);
    }
}
