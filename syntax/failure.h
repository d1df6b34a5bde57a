#pragma once

#include <string>
#include <string_view>
#include <utility>

// A failure ends the whole run. It unwinds to the entry point, which prints
// the message (when there is one) and exits with the status, so that the
// translation can be driven in-process by tests and the fuzzer.
struct translation_failure {
    int status;
    std::string message;  // one line ending in '\n', or empty for a silent failure
};

[[noreturn]] inline void fail(int status, std::string message) {
    throw translation_failure{status, std::move(message)};
}

// The messages of a failure quote a text between single quotes.
inline std::string quoted_message(const char* head, std::string_view text) {
    std::string message(head);
    message += " '";
    message += text;
    message += "'\n";
    return message;
}
