#pragma once

// A model of the host console, for tests only: it executes generated files
// the way the console is relied on to, on a variable table of its own, and
// records every other command, decoded, in a trace.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Decides conditions deterministically: a condition text holds on its first
// evaluations and then fails, so that every loop whose condition is its own
// ends. The same model drives the console and the reference interpreter.
struct condition_model {
    std::map<std::string, int> evaluations;
    bool decide(const std::string& condition);
};

struct console_model {
    std::filesystem::path root;  // where exec file names are looked up
    condition_model conditions;
    std::map<std::string, std::string> variables;
    std::vector<std::string> trace;
    long steps = 0;  // commands executed, bounded so that a wrong output cannot hang a test
};

// "%22", "%24", "%25" and "%0A" back to the double quote, `$`, `%` and a line feed.
std::string unescape(std::string_view text);

// Runs one console command. Throws std::runtime_error on a command the
// console could not run as intended (a missing file or variable, a malformed
// line) or when the step bound is exceeded.
void execute_command(console_model& console, std::string_view command);

// Runs every line of a file (CR LF line ends, as generated).
void execute_file(console_model& console, const std::string& name);

// Runs the value of a variable, one command per line.
void execute_variable(console_model& console, const std::string& name);
