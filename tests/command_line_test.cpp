// A Windows command line split as the C runtime splits it, on every
// platform: the words and whether each was quoted, which decides whether a
// wildcard in it is expanded.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

using words = std::vector<platform::command_word>;

TEST(command_line, splits_as_the_c_runtime_does) {
    const std::pair<std::string_view, words> cases[] = {
        {"prog a b", {{"prog"}, {"a"}, {"b"}}},
        {"\"C:\\Program Files\\x.exe\" *.src", {{"C:\\Program Files\\x.exe", true}, {"*.src"}}},
        {"prog  \t\"my scripts\\*.src\"", {{"prog"}, {"my scripts\\*.src", true}}},
        {"prog a\"b c\"d", {{"prog"}, {"ab cd", true}}},
        {"prog a\\\\\"b\"", {{"prog"}, {"a\\b", true}}},
        {"prog a\\\"b", {{"prog"}, {"a\"b"}}},
        {"prog C:\\dir\\ x", {{"prog"}, {"C:\\dir\\"}, {"x"}}},
        {"prog \"a\"\"b\"", {{"prog"}, {"a\"b", true}}},
        {"prog \"\"", {{"prog"}, {"", true}}},
        {"prog", {{"prog"}}},
        {"C:\\a\\prog.exe -Werror scripts\\*.src", {{"C:\\a\\prog.exe"}, {"-Werror"}, {"scripts\\*.src"}}},
    };
    for (const auto& [line, expected] : cases) {
        words got = platform::split_command_line(line);
        EXPECT_EQ(got.size(), expected.size()) << line;
        for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i) {
            EXPECT_EQ(got[i].text, expected[i].text) << line << ", word " << i;
            EXPECT_EQ(got[i].quoted, expected[i].quoted) << line << ", word " << i;
        }
    }
}

}  // namespace
