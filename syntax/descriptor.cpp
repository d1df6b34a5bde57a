/*
 * Opens files close-on-exec, duplicating any descriptor that lands on 0 to 2 to a number from 3
 * up.
 */
#include "syntax/descriptor.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

int open_descriptor(const char* path, int flags, mode_t mode) {
    int fd;
    do fd = ::open(path, flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    // A failed duplication returns -1, and close could overwrite the errno that explains it.
    int saved = errno;
    ::close(fd);
    errno = saved;
    return moved;
}
