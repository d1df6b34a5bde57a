#pragma once

#include <sys/types.h>

// Which file a path leads to, whatever the path's spelling.
struct file_identity {
    dev_t device;
    ino_t inode;
};

// Opens `path` as open(2) does, retrying when a signal interrupts the call,
// and never on a standard descriptor: when the program was started with one
// of them closed, a file opened there would receive whatever is later
// written to that stream. Returns -1 with errno set on failure.
int open_descriptor(const char* path, int flags, mode_t mode = 0);
