#include "syntax/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/failure.h"

namespace {

std::vector<std::string> all_lines(std::string data) {
    source_stream source;
    source.data = std::move(data);
    std::vector<std::string> lines;
    std::string line = "left over from before";
    while (read_source_line(source, true, line)) lines.push_back(line);
    return lines;
}

struct lines_case {
    std::string data;
    std::vector<std::string> lines;
};

using namespace std::string_literals;

TEST(line_reader, splits_strips_and_escapes) {
    const lines_case cases[] = {
        {"", {}},
        {"abc", {"abc"}},
        {"abc\n", {"abc"}},
        {"\n", {""}},
        {"\n\n", {"", ""}},
        {"   abc\n", {"abc"}},
        {"\tabc\n", {"\tabc"}},
        {"  \t  x\n", {"\t  x"}},
        {"} \n", {"} "}},
        {"    \n", {""}},
        {"say \"hi\" costs $5 and 10%\n", {"say %22hi%22 costs %245 and 10%25"}},
        {"%22\n", {"%2522"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\n", {"a\rb"}},
        {"a\r", {"a\r"}},
        {"a\r\r\n", {"a\r"}},
        {"\xff\x7f\n", {"\xff\x7f"}},
        {"ab\0cd\nef\n"s, {"ab", "ef"}},
        {"  \0x\n"s, {""}},
        {"\0"s, {""}},
        {"ab\0cd\r\n"s, {"ab"}},
        // Past sixteen bytes, where the reader tests many bytes at a time.
        {std::string(37, ' ') + "x\n", {"x"}},
        {"0123456789abcdefg$hijklmnopqrstuvwxyz%\"\n", {"0123456789abcdefg%24hijklmnopqrstuvwxyz%25%22"}},
        {"0123456789abcdefghijklmnopqrstuvw\0xyz\n"s, {"0123456789abcdefghijklmnopqrstuvw"}},
    };
    for (const lines_case& c : cases) EXPECT_EQ(all_lines(c.data), c.lines) << c.data;
}

TEST(line_reader, long_lines_come_whole) {
    std::string long_line(5000, 'x');
    EXPECT_EQ(all_lines(long_line + "\n"), std::vector<std::string>{long_line});
    std::string exact(2047, 'y');
    EXPECT_EQ(all_lines(exact + "\nz\n"), (std::vector<std::string>{exact, "z"}));
    std::string quotes(3000, '"');
    std::string escaped;
    for (int i = 0; i < 3000; ++i) escaped += "%22";
    EXPECT_EQ(all_lines("   " + quotes), std::vector<std::string>{escaped});
}

TEST(line_reader, end_of_input_inside_a_block_is_a_silent_failure) {
    source_stream source;
    source.data = "last";
    std::string line;
    EXPECT_TRUE(read_source_line(source, false, line));
    EXPECT_EQ(line, "last");
    try {
        read_source_line(source, false, line);
        FAIL() << "no failure";
    } catch (const translation_failure& failure) {
        EXPECT_EQ(failure.status, 1);
        EXPECT_EQ(failure.message, "");
    }
}

TEST(line_reader, escape_text_appends) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"\"", "%22"},
        {"$", "%24"},
        {"%", "%25"},
        {"a\"b$c%d", "a%22b%24c%25d"},
        {"%%", "%25%25"},
    };
    for (const auto& [raw, escaped] : cases) {
        std::string out = ">";
        escape_text(raw, out);
        EXPECT_EQ(out, std::string(">") + escaped) << raw;
    }
}

TEST(line_reader, load_source_stops_at_end_of_input_byte) {
    char path[] = "/tmp/blockcfg-source-XXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string bytes = "one\ntwo\x1Athree\n";
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    source_stream source = load_source(path);
    ::unlink(path);
    EXPECT_EQ(source.data, "one\ntwo");
}

TEST(line_reader, load_source_reports_the_path_it_cannot_read) {
    for (const char* path : {"/nonexistent/x.src", "/tmp"}) {
        try {
            load_source(path);
            FAIL() << "no failure for " << path;
        } catch (const translation_failure& failure) {
            EXPECT_EQ(failure.status, 1);
            EXPECT_EQ(failure.message, std::string("File read error: ") + path + "\n");
        }
    }
}

}  // namespace
