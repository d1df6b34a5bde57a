/*
 * Checks the console model itself, since other tests compare translated output against what it
 * does. Decoding is tested alone, then a whole generated file is loaded and run, then commands
 * that must throw.
 */
#include "tests/model/console_model.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(console_model, unescape_decodes_the_four_codes_once) {
    const std::pair<const char*, const char*> cases[] = {
        {"%22a%22", "\"a\""}, {"%24x", "$x"}, {"100%25", "100%"}, {"a%0Ab", "a\nb"},
        {"%2522", "%22"},     {"%2", "%2"},   {"%zz%", "%zz%"},   {"%0a", "%0a"},
    };
    for (const auto& [text, decoded] : cases) EXPECT_EQ(unescape(text), decoded) << text;
}

// The worked example's function file, run as the console runs it.
TEST(console_model, runs_the_worked_example) {
    // The initialisers follow the member order: root, conditions, variables, trace, steps.
    console_model console{GOLDEN_DIR "/worked_conditional_and_loop/expected", {}, {}, {}, 0};
    execute_file(console, "demo_greet.cfg");
    // Loading only fills variables; nothing reaches the trace until one of them is run.
    EXPECT_TRUE(console.trace.empty());
    EXPECT_EQ(console.variables["greet_2"], "show no\nsp_sc_flow_while busy \"sp_sc_exec_cvar greet_2_1\"");

    console.conditions.evaluations["ready"] = 5;  // worn out: the else branch runs
    execute_variable(console, "greet");
    std::vector<std::string> trace = {
        "set_text \"hello $who, 100%\"", "if ready: no", "show no", "while busy: yes", "wait", "while busy: no", "done",
    };
    // "busy" holds exactly once, as its hash leaves remainder 1, so `wait` appears a single time
    // between the two loop entries.
    EXPECT_EQ(console.trace, trace);
}

TEST(console_model, refuses_what_the_console_could_not_run) {
    console_model console{".", {}, {}, {}, 0};
    for (const char* command : {"sp_sc_exec_cvar nothing", "sp_sc_cvar_append nothing \"x\"", "sp_sc_flow_if c nothing",
                                "sp_sc_exec_file \"missing.cfg\""})
        EXPECT_THROW(execute_command(console, command), std::runtime_error) << command;
}

}  // namespace
