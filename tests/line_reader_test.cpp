#include "syntax/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "syntax/byte_scan.h"
#include "syntax/escape.h"
#include "syntax/failure.h"
#include "tests/escape_oracle.h"
#include "tests/test_files.h"
#include "translate/translate_source.h"

namespace {

// Each line as the translator writes it: read, then escaped.
std::vector<std::string> all_lines(std::string data) {
    source_stream source;
    source.data = std::move(data);
    std::vector<std::string> lines;
    std::string_view line;
    // With true, the end of the input ends the loop by returning false. With false, as in a later
    // test, it is a failure that is thrown.
    while (read_source_line(source, true, line)) {
        // A new string for each line, since escape_text appends to what is there.
        std::string escaped;
        escape_text(line, escaped);
        lines.push_back(escaped);
    }
    return lines;
}

struct lines_case {
    std::string data;
    std::vector<std::string> lines;
};

using namespace std::string_literals;

TEST(line_reader, splits_strips_and_escapes) {
    // The rules in the table: leading spaces go, but a tab ends the stripping and trailing spaces
    // stay. One carriage return goes if a line feed follows it, so "a\r\r\n" keeps one and "a\r"
    // at the end of the input keeps its own. A zero byte drops the rest of its line only, and the
    // next line is read as usual. A final line feed starts no further line. A percent sign is
    // always escaped, so "%22" becomes "%2522".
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
    // With its line feed this line fills 2048 bytes, and the "z" after it shows that the next line
    // starts in the right place.
    std::string exact(2047, 'y');
    EXPECT_EQ(all_lines(exact + "\nz\n"), (std::vector<std::string>{exact, "z"}));
    // Escaping triples this text to 9000 bytes, and it has no line feed to end it.
    std::string quotes(3000, '"');
    std::string escaped;
    for (int i = 0; i < 3000; ++i) escaped += "%22";
    EXPECT_EQ(all_lines("   " + quotes), std::vector<std::string>{escaped});
}

TEST(line_reader, end_of_input_inside_a_block_is_a_silent_failure) {
    source_stream source;
    source.data = "last";
    std::string_view line;
    // The last line is returned although no line feed ends it. Only the next call, which finds
    // nothing more, fails.
    EXPECT_TRUE(read_source_line(source, false, line));
    EXPECT_EQ(line, "last");
    try {
        read_source_line(source, false, line);
        FAIL() << "no failure";
    } catch (const translation_failure& failure) {
        EXPECT_EQ(failure.id, diag::unterminated_block);
        // The failure has an id but an empty message, so printing it shows nothing.
        EXPECT_EQ(message_of(failure), "");
    }
}

TEST(line_reader, escape_text_appends) {
    // Past sixteen bytes, text dense with special bytes is escaped a chunk
    // at a time, and a zero byte inside a chunk still ends the text.
    const std::string dense = "\"$%x\"$%y\"$%z\"$%\"$%\"$%";
    const std::string dense_escaped = "%22%24%25x%22%24%25y%22%24%25z%22%24%25%22%24%25%22%24%25";
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"\"", "%22"},
        {"$", "%24"},
        {"%", "%25"},
        {"a\"b$c%d", "a%22b%24c%25d"},
        {"%%", "%25%25"},
        {dense + dense, dense_escaped + dense_escaped},
        {dense + std::string("ab\0cd", 5) + dense, dense_escaped + "ab"},
        {std::string(20, '%') + std::string(1, '\0'),
         [] {
             std::string twenty;
             for (int i = 0; i < 20; ++i) twenty += "%25";
             return twenty;
         }()},
    };
    for (const auto& [raw, escaped] : cases) {
        std::string out = ">";
        escape_text(raw, out);
        EXPECT_EQ(out, std::string(">") + escaped) << raw;
    }
}

// Sixteen bytes are escaped at a time, eight or four by one shuffle, chosen
// by which of them are special: every choice of special bytes in a text of
// every length up to sixteen, then followed by more text.
TEST(line_reader, every_pattern_of_special_bytes_is_escaped) {
    const char special[] = {'"', '$', '%'};
    for (std::size_t size = 1; size <= 16; ++size) {
        for (unsigned mask = 0; mask < (1u << size); ++mask) {
            std::string raw;
            for (std::size_t i = 0; i < size; ++i)
                raw += mask & (1u << i) ? special[(i + mask) % 3] : static_cast<char>('a' + i);
            for (const std::string& text : {raw, raw + "x$y\"z%"}) {
                std::string out;
                escape_text(text, out);
                ASSERT_EQ(out, escaped_by_bytes(text)) << size << " " << mask;
            }
        }
    }
}

#ifndef _WIN32
// The scans load sixteen bytes at a time, also past a text's end; the text
// here ends where an unreadable page begins, so a load that crossed into it
// would crash the test. Every length and position of a special byte is
// compared with the byte-by-byte result.
TEST(line_reader, scans_stop_at_the_text_and_never_cross_into_the_next_page) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    void* mapped = ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    char* guard = static_cast<char*>(mapped) + page;
    ASSERT_EQ(::mprotect(guard, page, PROT_NONE), 0);
    for (std::size_t size = 0; size <= 40; ++size) {
        for (std::size_t mark = 0; mark <= size; ++mark) {
            char* text = guard - size;
            std::memset(text, ' ', size);
            if (mark < size) text[mark] = '$';
            const char* end = text + size;
            std::string expected = escaped_by_bytes({text, size});
            std::string escaped;
            escape_text({text, size}, escaped);
            EXPECT_EQ(escaped, expected) << size << " " << mark;
            EXPECT_EQ(byte_scan::skip_byte(text, end, ' '), text + mark) << size << " " << mark;
            EXPECT_EQ(byte_scan::find_byte(text, end, '$'), mark < size ? text + mark : nullptr);
        }
    }
    ::munmap(mapped, 2 * page);
}
#endif

// The backward scan finds the last line feed sixteen bytes at a time: every
// length and every place of the last one.
TEST(line_reader, the_last_byte_is_found_from_the_end) {
    for (std::size_t size = 0; size <= 40; ++size) {
        for (std::size_t mark = 0; mark <= size; ++mark) {
            std::string text(size, 'x');
            // Line feeds at 0, 7, 14 and so on before the mark are decoys for a scan that stops
            // too early. With size 20 and mark 16 the answer is 16; with mark 20 no other is added
            // and it is 14.
            for (std::size_t i = 0; i < mark; i += 7) text[i] = '\n';
            if (mark < size) text[mark] = '\n';
            std::size_t expected = text.rfind('\n');
            const char* found = byte_scan::find_last_byte(text.data(), text.data() + size, '\n');
            // A null result stands for npos, so the empty text compares equal too.
            EXPECT_EQ(found ? static_cast<std::size_t>(found - text.data()) : std::string::npos, expected)
                << size << " " << mark;
        }
    }
}

TEST(line_reader, load_source_stops_at_end_of_input_byte) {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("blockcfg-source-" + process_tag());
    // The hex escape ends at 1A because "t" is no hex digit. A word starting with a to f would be
    // read as part of it.
    write_bytes(path, "one\ntwo\x1Athree\n");
    loaded_source source = load_source(path.string());
    // The file is gone before the bytes are compared, so they must not depend on the path any
    // more.
    std::filesystem::remove(path);
    EXPECT_EQ(source.stream.bytes(), "one\ntwo");
}

TEST(line_reader, load_source_reports_the_path_it_cannot_read) {
    // On POSIX systems the first path does not exist and the second is a folder, which can be
    // opened but not read as a file. Both must give the same error.
    for (const char* path : {"/nonexistent/x.src", "/tmp"}) {
        try {
            load_source(path);
            FAIL() << "no failure for " << path;
        } catch (const translation_failure& failure) {
            EXPECT_EQ(failure.id, diag::read_error);
            EXPECT_EQ(message_of(failure), std::string("File read error: ") + path + "\n");
        }
    }
}

}  // namespace
