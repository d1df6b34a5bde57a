#pragma once

// What the POSIX side's files share among themselves.

#include <ctime>

#include <sys/stat.h>
#include <sys/types.h>

#include "platform/platform.h"

namespace platform {

// Opens `path` as open(2) does, retrying when a signal interrupts the call,
// and never on a standard descriptor: when the program was started with one
// of them closed, a file opened there would receive whatever is later
// written to that stream. Returns -1 with errno set on failure.
int open_descriptor(const char* path, int flags, mode_t mode = 0);

file_time time_of(const timespec& t);

file_stamp stamp_of(const struct stat& status);

}  // namespace platform
