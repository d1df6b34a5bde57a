/*
 * Keeps the open outputs in a fixed table of atomic slots that an interrupting handler can walk
 * without a lock. A slot is free while its handle is -1: registering fills the first free one,
 * closing frees it, and the walk skips it.
 */
#include "platform/open_outputs.h"

#include <atomic>

namespace platform {

namespace {

// A run holds at most two outputs open at once.
struct open_slot {
    std::atomic<native_handle> handle{-1};
    std::atomic<std::int64_t> old_size{-1};
};
open_slot open_slots[8];

}  // namespace

void register_open(native_handle handle, std::int64_t old_size) {
    for (open_slot& slot : open_slots) {
        if (slot.handle.load() != -1) continue;
        // Stored after the size, so that a handler that sees the handle also finds its size.
        slot.old_size.store(old_size);
        slot.handle.store(handle);
        return;
    }
}

void register_closed(native_handle handle) {
    for (open_slot& slot : open_slots) {
        if (slot.handle.load() != handle) continue;
        slot.handle.store(-1);
        return;
    }
}

bool any_open() {
    for (const open_slot& slot : open_slots)
        if (slot.handle.load() != -1) return true;
    return false;
}

void for_each_open(void (*cut)(native_handle handle, std::int64_t old_size)) noexcept {
    for (open_slot& slot : open_slots) {
        native_handle handle = slot.handle.load();
        if (handle != -1) cut(handle, slot.old_size.load());
    }
}

}  // namespace platform
