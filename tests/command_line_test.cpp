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
        {"\"C:\\Program Files\\x.exe\" *.src", {{"C:\\Program Files\\x.exe", true}, {"*.src", false, true}}},
        {"prog  \t\"my scripts\\*.src\"", {{"prog"}, {"my scripts\\*.src", true}}},
        {"prog a\"b c\"d", {{"prog"}, {"ab cd", true}}},
        {"prog a\\\\\"b\"", {{"prog"}, {"a\\b", true}}},
        {"prog a\\\"b", {{"prog"}, {"a\"b"}}},
        {"prog C:\\dir\\ x", {{"prog"}, {"C:\\dir\\"}, {"x"}}},
        {"prog \"a\"\"b\"", {{"prog"}, {"a\"b", true}}},
        {"prog \"\"", {{"prog"}, {"", true}}},
        {"prog", {{"prog"}}},
        {"C:\\a\\prog.exe -Werror scripts\\*.src", {{"C:\\a\\prog.exe"}, {"-Werror"}, {"scripts\\*.src", false, true}}},
        // Only wildcards outside quotes expand, and only in the last part:
        // a folder with a space is quoted and its pattern still expands.
        {"prog \"C:\\a\\b c\\*.src\"", {{"prog"}, {"C:\\a\\b c\\*.src", true}}},
        {"prog \"C:\\a\\b c\"\\*.src", {{"prog"}, {"C:\\a\\b c\\*.src", true, true}}},
        {"prog C:\\\\\"b c\"\\x?.src", {{"prog"}, {"C:\\b c\\x?.src", true, true}}},
        {"prog \"*\"x*.src", {{"prog"}, {"*x*.src", true}}},
        {"prog a*\\b.src", {{"prog"}, {"a*\\b.src"}}},
        {"prog \"a*\"\\*.src", {{"prog"}, {"a*\\*.src", true, true}}},
    };
    for (const auto& [line, expected] : cases) {
        words got = platform::split_command_line(line);
        EXPECT_EQ(got.size(), expected.size()) << line;
        for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i) {
            EXPECT_EQ(got[i].text, expected[i].text) << line << ", word " << i;
            EXPECT_EQ(got[i].quoted, expected[i].quoted) << line << ", word " << i;
            EXPECT_EQ(got[i].expands, expected[i].expands) << line << ", word " << i;
        }
    }
}

}  // namespace
