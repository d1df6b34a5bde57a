#pragma once

// The outputs open in this run, for the handler that cuts them when the run
// is interrupted: a signal handler on POSIX, a console handler on a thread
// of its own on Windows. Both may read only lock-free atomics; only the
// run's own thread registers.

#include <cstdint>

#include "platform/platform.h"

namespace platform {

void register_open(native_handle handle, std::int64_t old_size);

// Before the handle is closed, so that a handler never cuts a file that a
// later open was given the same number for.
void register_closed(native_handle handle);

bool any_open();

// Calls `cut` with each open output and the size its file had before.
void for_each_open(void (*cut)(native_handle handle, std::int64_t old_size)) noexcept;

}  // namespace platform
