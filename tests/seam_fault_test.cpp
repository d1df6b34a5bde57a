// Fails each call of the platform seam in turn, in-process, over the
// sources and folder layouts of the fault table, on every build and system
// (under the sanitizers, and Windows under Wine, too): the calls that open,
// read and map the source, that open, write, cut, touch and close the
// outputs, and every allocation.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "commands/check_command.h"
#include "commands/fmt_command.h"
#include "commands/lsp_command.h"
#include "commands/translate_command.h"
#include "platform/faults.h"
#include "tests/fault_table.h"

// Every allocation of the test binary comes here; a test arms the count of
// the one that fails.
namespace {
long allocations_left = 0;  // 0: none fails
bool allocation_failed = false;
}  // namespace

// Out of line, so that the compiler does not pair an inlined malloc with a
// delete and warn of a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (allocations_left > 0 && --allocations_left == 0) {
        allocation_failed = true;
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

using namespace fault_table;
using platform::faults::seam_call;

struct seam_fault {
    const char* name;
    seam_call call;  // seam_call::count: an allocation
    bool tolerated;
    bool read_whole = false;  // every mapping refused, so that the source is read
};

void PrintTo(const seam_fault& f, std::ostream* out) { *out << f.name; }

const seam_fault seam_faults[] = {
    {"open_source", seam_call::open_source, false},
    {"read_source", seam_call::read_source, false, true},
    {"map_source", seam_call::map_source, true},  // a refused mapping is read instead
    {"open_output", seam_call::open_output, false},
    {"write_output", seam_call::write_output, false},
    {"truncate_output", seam_call::truncate_output, false},
    {"touch_output", seam_call::touch_output, false},
    {"close_output", seam_call::close_output, false},
    {"allocation", seam_call::count, false},
};

// The translator run in `dir`, in-process, with the fault armed for the
// `nth` call; whether the fault came is in `fired`.
outcome run_in(const fs::path& dir, const seam_fault& f, int nth, bool& fired) {
    fs::path messages_path = dir.parent_path() / (dir.filename().string() + ".messages");
    std::FILE* messages = std::fopen(messages_path.string().c_str(), "w+b");
    fs::path home = fs::current_path();
    fs::current_path(dir);
    outcome got;
    if (f.call == seam_call::count) {
        allocation_failed = false;
        allocations_left = nth;
    } else {
        platform::faults::arm(f.call, nth);
    }
    got.status = run_blockcfg(args, messages);
    allocations_left = 0;
    fired = f.call == seam_call::count ? allocation_failed : platform::faults::tripped();
    platform::faults::arm(seam_call::count, 0);
    fs::current_path(home);
    std::fclose(messages);
    got.messages = read_file(messages_path);
    fs::remove(messages_path);
    return got;
}

// The lowest descriptor free now: a run that leaves one open raises it.
// (Windows shows a handle left open by refusing to remove the folder.)
int lowest_free_descriptor() {
#ifdef _WIN32
    return 0;
#else
    int probe = ::open(".", O_RDONLY | O_CLOEXEC);
    ::close(probe);
    return probe;
#endif
}

class seam_fault_test : public testing::TestWithParam<seam_fault> {
protected:
    fs::path dir = fs::temp_directory_path() / ("blockcfg-seam-" + process_tag() + "-" + GetParam().name);
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }
};

TEST_P(seam_fault_test, every_call_fails_in_turn) {
    const seam_fault& f = GetParam();
    platform::faults::fail_every(seam_call::map_source, f.read_whole);
    int injected = 0;
    bool fired = false;
    const int free_before = lowest_free_descriptor();
    for (const source_case& source : source_cases()) {
        write_folder(dir, {{"demo.src", source.text}});
        clean_run fresh{run_in(dir, f, 0, fired), read_folder(dir)};
        for (layout shape : layouts) {
            folder before = prepare(dir, source, shape, fresh.files);
            clean_run clean{run_in(dir, f, 0, fired), read_folder(dir)};
            ASSERT_TRUE(clean.files == fresh.files) << layout_names[static_cast<int>(shape)];
            for (int n = 1; n < 100000; ++n) {
                before = prepare(dir, source, shape, fresh.files);
                outcome got = run_in(dir, f, n, fired);
                std::string wrong = judge_run(got, read_folder(dir), clean, before, f.tolerated);
                if (lowest_free_descriptor() != free_before) wrong += "a descriptor was left open; ";
                EXPECT_EQ(wrong, "") << source.name << ", " << layout_names[static_cast<int>(shape)] << " layout, call "
                                     << n << ": status " << got.status << ", messages:\n"
                                     << got.messages;
                if (!fired || HasFailure()) break;
                ++injected;
            }
        }
    }
    platform::faults::fail_every(seam_call::map_source, false);
    EXPECT_GT(injected, 0) << "the call never came: nothing was tested";
}

// --help and --version need no memory: with any allocation failing, each
// program answers them whole, with status 0.
TEST(allocation, help_and_version_need_none) {
    using run_program = int (*)(const std::vector<std::string>&, std::FILE*, std::FILE*);
    const run_program programs[] = {
        [](const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
            return run_blockcfg_check(args, {out, err, false, false});
        },
        [](const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
            return run_blockcfg_fmt(args, {stdin, out, err});
        },
        [](const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
            return run_blockcfg_lsp(args, out, err);
        },
    };
    for (run_program program : programs) {
        for (const char* option : {"--help", "--version"}) {
            // The runs with a failing allocation come first, before anything
            // the program keeps from one run to the next is made.
            const std::vector<std::string> args = {option};
            std::vector<long> sizes;
            for (int n = 1; n <= 20; ++n) {
                std::FILE* out = std::tmpfile();
                allocations_left = n;
                int status = program(args, out, out);
                allocations_left = 0;
                EXPECT_EQ(status, 0) << option << ", allocation " << n;
                sizes.push_back(std::ftell(out));
                std::fclose(out);
            }
            std::FILE* expected = std::tmpfile();
            ASSERT_EQ(program(args, expected, expected), 0);
            for (long size : sizes) EXPECT_EQ(size, std::ftell(expected)) << option;
            std::fclose(expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(calls, seam_fault_test, testing::ValuesIn(seam_faults),
                         [](const testing::TestParamInfo<seam_fault>& param_info) {
                             return std::string(param_info.param.name);
                         });

}  // namespace
