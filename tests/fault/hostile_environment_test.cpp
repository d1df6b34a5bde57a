// Runs of the built blockcfg as a hostile environment starts them: with a
// standard descriptor closed, ended by a signal at a random moment of a
// rebuild, and two at once writing the same output names.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "tests/child_run.h"

namespace {

using namespace child_run;

const std::vector<std::string> args{"demo.src", "", ""};

std::string many_functions(int functions, int statements, const std::string& word) {
    std::string text;
    for (int f = 0; f < functions; ++f) {
        text += "function f" + std::to_string(f) + "\n{\n";
        for (int s = 0; s < statements; ++s) text += "  " + word + " \"" + std::to_string(s) + "\"\n";
        text += "  sp_sc_flow_if x\n  {\n    y\n  }\n}\n";
    }
    return text;
}

class hostile : public testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("blockcfg-hostile-" + std::to_string(::getpid()) + "-" +
                                                testing::UnitTest::GetInstance()->current_test_info()->name());
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }

    // The folder after a clean run on `source`.
    folder clean_outputs(const std::string& source) {
        write_folder(dir, {{"demo.src", source}});
        EXPECT_EQ(run(dir, args).status, 0);
        return read_folder(dir);
    }
};

TEST_F(hostile, a_closed_standard_descriptor_never_receives_a_file) {
    // More progress than standard error buffers, so that some is written
    // while the index file is open.
    std::string source = many_functions(3000, 1, "say");
    folder clean = clean_outputs(source);
    for (std::vector<int> closed : {std::vector<int>{0}, {1}, {2}, {0, 1, 2}}) {
        write_folder(dir, {{"demo.src", source}});
        options how;
        how.closed = closed;
        outcome got = run(dir, args, how);
        EXPECT_EQ(got.status, 0) << "closed " << closed.back();
        EXPECT_TRUE(read_folder(dir) == clean) << "closed " << closed.back();
    }
}

// Older, longer outputs are in place; a run ended by a catchable signal must
// leave each file complete, a prefix of its new output, or untouched.
TEST_F(hostile, a_signal_leaves_no_file_with_an_old_tail) {
    std::string source = many_functions(300, 400, "say");
    folder clean = clean_outputs(source);
    folder before;
    for (const auto& [name, content] : clean)
        before[name] = name == "demo.src" ? content : std::string(content.size() + 10000, 'Z');

    write_folder(dir, before);
    auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(run(dir, args).status, 0);
    auto duration = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);

    std::mt19937 random(12345);
    std::uniform_int_distribution<long> moment(0, duration.count());
    int interrupted = 0;
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        for (int trial = 0; trial < 25; ++trial) {
            write_folder(dir, before);
            process running = start(dir, args, {});
            std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
            ::kill(running.pid, signal_number);
            outcome got = finish(running);
            if (got.status == 0) continue;  // the run was done before the signal came
            ++interrupted;
            EXPECT_EQ(got.signal, signal_number) << "status " << got.status;
            folder now = read_folder(dir);
            for (const auto& [name, content] : clean)
                EXPECT_NE(judge(find(now, name), content, find(before, name)), state::corrupt)
                    << name << " after signal " << signal_number << ", trial " << trial;
            if (HasFailure()) return;
        }
    }
    EXPECT_GT(interrupted, 0);
}

// demo.src and demo.txt in one folder write the same names. The second run
// waits at the index for the first to end, so the folder holds one run's
// outputs, all of them whole.
TEST_F(hostile, concurrent_runs_of_the_same_names_do_not_mix) {
    std::string first = many_functions(40, 500, "first");
    std::string second = many_functions(40, 700, "second");
    folder one = clean_outputs(first);
    write_folder(dir, {{"demo.src", second}});
    ASSERT_EQ(run(dir, args).status, 0);
    folder two = read_folder(dir);

    for (int round = 0; round < 30; ++round) {
        write_folder(dir, {{"demo.src", first}, {"demo.txt", second}});
        process a = start(dir, {"demo.src", "", ""}, {});
        process b = start(dir, {"demo.txt", "", ""}, {});
        EXPECT_EQ(finish(a).status, 0);
        EXPECT_EQ(finish(b).status, 0);
        folder now = read_folder(dir);
        const folder& last = find(now, "demo_f0.cfg") == find(one, "demo_f0.cfg") ? one : two;
        for (const auto& [name, content] : last) {
            if (name == "demo.src") continue;
            EXPECT_EQ(find(now, name), content) << name << " is not the last run's in round " << round;
        }
        if (HasFailure()) return;
    }
}

}  // namespace
