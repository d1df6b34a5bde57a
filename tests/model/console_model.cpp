/*
 * Runs generated console commands against an in-memory table of variables and keeps a trace of
 * what happened. Commands pass through execute_command, which splits off the first word and acts
 * on the remaining text. Files and variables feed it line by line, and exec commands lead back
 * into them, so the three functions recurse into each other. A variable must be defined with
 * `zero` before it can be appended to, decoded or run. The step count, condition counts and trace
 * belong to the console and carry over from one call to the next.
 */
#include "tests/model/console_model.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

constexpr long max_steps = 1'000'000;

[[noreturn]] void refuse(const std::string& why, std::string_view command) {
    throw std::runtime_error(why + ": " + std::string(command));
}

// Splits off the first space-separated word.
std::string_view take_word(std::string_view& rest) {
    std::size_t space = rest.find(' ');
    std::string_view word = rest.substr(0, space);
    // Without a space the word is the whole text and the rest becomes empty.
    rest.remove_prefix(space == std::string_view::npos ? rest.size() : space + 1);
    return word;
}

// A whole argument that must be one quoted text with no quote inside.
std::string_view quoted(std::string_view text, std::string_view command) {
    // The length is tested first because a lone quote is both front and back, and size() - 2 would
    // then wrap around.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"' ||
        text.substr(1, text.size() - 2).find('"') != std::string_view::npos)
        refuse("not one quoted argument", command);
    return text.substr(1, text.size() - 2);
}

// The quoted commands at the end of a control line, each `sp_sc_exec_cvar
// NAME`; what stands before them is the condition.
struct control_line {
    std::string condition;
    std::vector<std::string> commands;
};

control_line split_control(std::string_view rest, std::size_t max_commands, std::string_view command) {
    control_line line;
    constexpr std::string_view call = " \"sp_sc_exec_cvar ";
    // Works backwards from the end, so the condition may itself hold spaces and quotes: `busy
    // "sp_sc_exec_cvar greet_2_1"` leaves `busy`.
    while (line.commands.size() < max_commands && rest.ends_with('"')) {
        std::size_t start = rest.rfind(call);
        if (start == std::string_view::npos ||
            rest.substr(start + call.size(), rest.size() - start - call.size() - 1).find('"') != std::string_view::npos)
            break;
        // Commands are found last to first, so each goes in at the front to keep the written
        // order. The offsets drop the leading space and both quotes.
        line.commands.insert(line.commands.begin(), std::string(rest.substr(start + 2, rest.size() - start - 3)));
        rest = rest.substr(0, start);
    }
    if (line.commands.empty()) refuse("control line without a quoted command", command);
    line.condition = rest;
    return line;
}

std::string& variable(console_model& console, std::string_view name, std::string_view command) {
    auto found = console.variables.find(std::string(name));
    if (found == console.variables.end()) refuse("undefined variable", command);
    return found->second;
}

}  // namespace

bool condition_model::decide(const std::string& condition) {
    int done = evaluations[condition]++;
    std::size_t hash = 0;
    for (unsigned char c : condition) hash = hash * 31 + c;
    // The remainder gives each text 0, 1 or 2 yes answers: "d" is 100, 100 % 3 is 1, so it holds
    // once and fails from then on.
    return done < static_cast<int>(hash % 3);
}

std::string unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view code = text.substr(i, 3);
        if (code == "%22")
            out += '"';
        else if (code == "%24")
            out += '$';
        else if (code == "%25")
            out += '%';
        else if (code == "%0A")
            out += '\n';
        else {
            out += text[i];
            continue;
        }
        // With the loop's own increment this skips the whole code, so decoded output is not read
        // again: "%2522" gives "%22", not a quote.
        i += 2;
    }
    return out;
}

void execute_command(console_model& console, std::string_view command) {
    if (++console.steps > max_steps) refuse("step bound exceeded", command);
    std::string_view rest = command;
    std::string_view verb = take_word(rest);
    if (verb == "zero") {
        // Creates the variable or empties an existing one; the other commands refuse an undefined
        // name.
        console.variables[std::string(rest)].clear();
    } else if (verb == "sp_sc_cvar_append") {
        std::string_view name = take_word(rest);
        variable(console, name, command) += quoted(rest, command);
    } else if (verb == "sp_sc_cvar_unescape") {
        std::string_view target = take_word(rest);
        // The decoded value is a separate string, so source and target may be the same variable.
        std::string value = unescape(variable(console, rest, command));
        variable(console, target, command) = value;
    } else if (verb == "sp_sc_exec_file") {
        execute_file(console, std::string(quoted(rest, command)));
    } else if (verb == "sp_sc_exec_cvar") {
        execute_variable(console, std::string(rest));
    } else if (verb == "sp_sc_flow_if") {
        control_line line = split_control(rest, 2, command);
        bool holds = console.conditions.decide(line.condition);
        console.trace.push_back("if " + line.condition + (holds ? ": yes" : ": no"));
        if (holds)
            execute_command(console, line.commands[0]);
        else if (line.commands.size() == 2)
            execute_command(console, line.commands[1]);
    } else if (verb == "sp_sc_flow_while") {
        control_line line = split_control(rest, 1, command);
        // The condition is decided anew before every pass, so the trace ends with a "no" entry
        // even when the body never ran.
        for (;;) {
            bool holds = console.conditions.decide(line.condition);
            console.trace.push_back("while " + line.condition + (holds ? ": yes" : ": no"));
            if (!holds) break;
            execute_command(console, line.commands[0]);
        }
    } else {
        console.trace.push_back(std::string(command));
    }
}

void execute_file(console_model& console, const std::string& name) {
    // Binary mode keeps CR LF from being translated on Windows, where the search below would
    // otherwise find no line ends.
    std::ifstream in(console.root / name, std::ios::binary);
    if (!in) refuse("no such file", name);
    std::ostringstream content;
    content << in.rdbuf();
    std::string text = content.str();
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::string_view line(text.data() + start, end - start);
        if (!line.empty()) execute_command(console, line);
    }
    // An unfinished last line is refused only after the complete lines before it have run; an
    // empty file passes.
    if (start != text.size()) refuse("file does not end in CR LF", name);
}

void execute_variable(console_model& console, const std::string& name) {
    // A copy, because the commands may change or clear this very variable while its lines are
    // being run.
    std::string value = variable(console, name, "sp_sc_exec_cvar " + name);
    if (value.empty()) return;  // an empty block
    std::size_t start = 0;
    for (;;) {
        std::size_t end = value.find('\n', start);
        // For the last line, end is npos and substr stops at the end of the value. Empty lines are
        // not skipped here, unlike in a file.
        execute_command(console, std::string_view(value).substr(start, end - start));
        if (end == std::string::npos) return;
        start = end + 1;
    }
}
