// The fault gates of a test build: one call kind armed at a time, counted
// down. The programs are single-threaded, as are the tests that arm them.
#include "platform/faults.h"

namespace platform::faults {

namespace {

seam_call armed = seam_call::count;
int remaining = 0;
bool fired = false;
unsigned always = 0;  // a bit per call

}  // namespace

bool trip(seam_call call) {
    if (always & (1u << static_cast<unsigned>(call))) return true;
    if (call != armed || remaining == 0) return false;
    if (--remaining > 0) return false;
    fired = true;
    return true;
}

void arm(seam_call call, int nth) {
    armed = call;
    remaining = nth;
    fired = false;
}

bool tripped() { return fired; }

void fail_every(seam_call call, bool on) {
    unsigned bit = 1u << static_cast<unsigned>(call);
    always = on ? always | bit : always & ~bit;
}

}  // namespace platform::faults
