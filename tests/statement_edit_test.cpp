// A check that follows an edit of a statement's words is the check of the
// edited script: on random scripts, the checker's own cases and edits of
// every kind, whatever follows is compared with a check from scratch, and
// what does not follow is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "tests/edit_guarantee.h"
#include "tests/random_sources.h"
#include "tests/test_files.h"

TEST(statement_edit, a_followed_check_is_the_check_of_the_edited_script) {
    std::mt19937 random(test_seed(20270103));
    std::vector<std::string> sources;
    for (int i = 0; i < 150; ++i) sources.push_back(random_correct_source(random));
    for (int i = 0; i < 150; ++i) sources.push_back(random_source(random, true));
    for (const auto& entry : std::filesystem::directory_iterator(CHECK_CASES))
        if (entry.path().extension() == ".src") sources.push_back(read_file(entry.path()));
    // What the fuzzer found, with the edits it tried (seeded by the size).
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(CHECK_CASES) / "fuzz")) {
        std::string source = read_file(entry.path());
        ASSERT_EQ(edit_guarantee(source, static_cast<unsigned>(source.size()), 4).broken, "") << entry.path();
    }
    int followed = 0, refused = 0, in_function = 0;
    for (const std::string& source : sources) {
        edit_outcome outcome = edit_guarantee(source, static_cast<unsigned>(random()), 24);
        ASSERT_EQ(outcome.broken, "") << source;
        followed += outcome.followed;
        refused += outcome.refused;
        in_function += outcome.in_function;
    }
    // Each way was taken often enough to mean something.
    EXPECT_GT(followed - in_function, 150);
    EXPECT_GT(in_function, 150);
    EXPECT_GT(refused, 150);
}
