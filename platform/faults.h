#pragma once

// A test build can make a call of the platform seam fail as the system
// would fail it, so that the fault tests run in-process on every build and
// system: the test arms one kind of call and a count, and the call that
// many calls later fails. Outside a test build each gate is the constant
// false and costs nothing.

namespace platform::faults {

enum class seam_call {
    open_source,   // fails to open: the source cannot be read
    read_source,   // a read fails
    map_source,    // the system refuses the mapping: the source is read instead
    open_output,   // an output cannot be created
    write_output,  // half of the bytes reach the file, as on a disk that fills up
    truncate_output,
    touch_output,
    close_output,  // the handle is closed, and the close reports an error
    count
};

#if BLOCKCFG_SEAM_FAULTS
// Counts the call; true for the one armed to fail.
bool trip(seam_call call);
// The `nth` call of `call` from now fails (0: none does).
void arm(seam_call call, int nth);
// Whether the armed call came since arm().
bool tripped();
// Every call of `call` fails while `on` (a mapping refused, so that the
// source is read and its reads can fail).
void fail_every(seam_call call, bool on);
#else
constexpr bool trip(seam_call) { return false; }
#endif

}  // namespace platform::faults
