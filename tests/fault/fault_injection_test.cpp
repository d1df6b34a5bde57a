// What only the C library itself shows, through a preloaded shim: each call
// interrupted (EINTR) or cut short in turn, which the POSIX side must do
// again, and malloc failing inside the C library. The calls of the seam
// failing are tested in-process on every system (tests/seam_fault_test.cpp),
// against the same table of sources, layouts and verdicts.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <sstream>

#include <sys/stat.h>

#include "tests/child_run.h"
#include "tests/fault_table.h"

namespace {

using namespace child_run;
using namespace fault_table;

struct fault {
    const char* call;
    const char* mode;  // fail, eintr or short
    int error;
};

std::string fault_name(const fault& f) { return std::string(f.call) + "_" + f.mode; }

void PrintTo(const fault& f, std::ostream* out) { *out << fault_name(f); }

class fault_injection : public testing::TestWithParam<fault> {
protected:
    fs::path dir =
        fs::temp_directory_path() / ("blockcfg-fault-" + std::to_string(::getpid()) + "-" + fault_name(GetParam()));
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }
};

const std::vector<std::string> args{"demo.src", "", ""};

TEST_P(fault_injection, every_call_fails_in_turn) {
    const fault& f = GetParam();
    fs::create_directories(dir.parent_path());
    fs::path marker_path = dir.string() + ".marker";
    int injected = 0;
    for (const source_case& source : source_cases()) {
        write_folder(dir, {{"demo.src", source.text}});
        clean_run fresh{run(dir, args), read_folder(dir)};
        for (layout shape : layouts) {
            folder before = prepare(dir, source, shape, fresh.files);
            clean_run clean{run(dir, args), read_folder(dir)};
            ASSERT_TRUE(clean.files == fresh.files) << layout_names[static_cast<int>(shape)];
            for (int n = 1; n < 5000; ++n) {
                before = prepare(dir, source, shape, fresh.files);
                int marker = ::open(marker_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
                options how;
                how.environment = {{"LD_PRELOAD", FAULT_SHIM},
                                   {"BLOCKCFG_FAULT_CALL", f.call},
                                   {"BLOCKCFG_FAULT_MODE", f.mode},
                                   {"BLOCKCFG_FAULT_ERRNO", std::to_string(f.error)},
                                   {"BLOCKCFG_FAULT_N", std::to_string(n)}};
                how.marker = marker;
                outcome got = run(dir, args, how);
                bool fired = ::lseek(marker, 0, SEEK_END) > 0;
                ::close(marker);
                // An interrupted or short call is done again.
                bool tolerated = std::string(f.mode) != "fail";
                std::string wrong = judge_run(got, read_folder(dir), clean, before, tolerated);
                EXPECT_EQ(wrong, "") << source.name << ", " << layout_names[static_cast<int>(shape)] << " layout, call "
                                     << n << ": status " << got.status << ", messages:\n"
                                     << got.messages;
                if (!fired || HasFailure()) break;
                ++injected;
            }
        }
    }
    fs::remove(marker_path);
    // The shim must have met the call at least once, or it tested nothing.
    EXPECT_GT(injected, 0);
}

const fault faults[] = {
    {"open", "eintr", 0},      {"read", "eintr", 0},       {"read", "short", 0},
    {"write", "eintr", 0},     {"write", "short", 0},      {"close", "eintr", 0},
    {"ftruncate", "eintr", 0}, {"malloc", "fail", ENOMEM}, {"fstat", "fail", EIO},
};

INSTANTIATE_TEST_SUITE_P(calls, fault_injection, testing::ValuesIn(faults),
                         [](const testing::TestParamInfo<fault>& param_info) { return fault_name(param_info.param); });

}  // namespace
