#pragma once

// A failure ends the whole run. It unwinds to the entry point carrying what
// it is (a row of the diagnostics table), where it stands, and the text it
// names; the entry point prints its message and exits with status 1, so that
// every program can be driven in-process by tests and fuzzers.

#include <cstddef>
#include <string>
#include <utility>

#include "syntax/diagnostics.h"

struct translation_failure {
    diag id;
    std::size_t at;       // where the line it stopped at starts in the source; npos for none
    std::string subject;  // the line's text escaped, a name or a path: what the message names

    static constexpr std::size_t nowhere = static_cast<std::size_t>(-1);
};

[[noreturn]] inline void fail(diag id, std::size_t at, std::string subject = {}) {
    throw translation_failure{id, at, std::move(subject)};
}

// The translator's message for a failure: one line ending in '\n', or
// nothing for a silent failure.
inline std::string message_of(const translation_failure& failure) {
    if (kind_of(failure.id).silent) return {};
    return format_message(failure.id, {failure.subject}) + "\n";
}

// Every failure after the arguments were taken ends the run with status 1.
constexpr int failure_status = 1;
