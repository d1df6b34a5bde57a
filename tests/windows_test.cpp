// What only Windows has: UTF-16 arguments and wide paths, paths past 260
// characters, drive-relative paths, a file another program holds open, the
// console handler's cut, and standard streams as bytes. Run under Wine by
// the cross build's suite.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <windows.h>

#include "check/report.h"
#include "platform/platform.h"
#include "tests/child_run.h"
#include "tests/test_files.h"
#include "translate/output_file.h"

namespace fs = std::filesystem;

namespace {

const std::string demo = "function f\n{\n  say hi\n}\n";
const std::string demo_f = "zero f\r\nsp_sc_cvar_append f \"say hi\"\r\nsp_sc_cvar_unescape f f\r\n\r\n";

// UTF-8 text as a path, whatever the code page.
fs::path utf8_path(const std::string& text) { return fs::path(child_run::wide(text)); }

class windows : public testing::Test {
protected:
    fs::path work = fs::temp_directory_path() / ("blockcfg-windows-" + process_tag());
    void SetUp() override {
        fs::remove_all(work);
        fs::create_directories(work);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(work);
    }
};

TEST_F(windows, unicode_arguments_and_paths) {
    fs::path folder = work / utf8_path("J\xC3\xB6rg");
    fs::create_directories(folder);
    write_bytes(folder / utf8_path("\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x8E.src"), demo);
    child_run::outcome result =
        child_run::run(work, {"J\xC3\xB6rg\\\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x8E.src", "cfg\\", ""});
    EXPECT_EQ(result.status, 0) << result.messages;
    EXPECT_EQ(result.messages, "Creating 'f'\n");
    EXPECT_EQ(read_file(folder / utf8_path("\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x8E_f.cfg")), demo_f);
    EXPECT_EQ(read_file(folder / utf8_path("\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x8E.cfg")),
              "sp_sc_exec_file \"cfg\\\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x8E_f.cfg\"\r\n");
}

// The test's own file calls through the wide API, with the prefix that
// lifts the limit.
std::wstring long_form(const fs::path& path) { return L"\\\\?\\" + path.wstring(); }

void write_long(const fs::path& path, const std::string& bytes) {
    HANDLE file = ::CreateFileW(long_form(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    ::CloseHandle(file);
}

std::string read_long(const fs::path& path) {
    HANDLE file =
        ::CreateFileW(long_form(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    std::string bytes(1 << 16, '\0');
    DWORD got = 0;
    ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    ::CloseHandle(file);
    bytes.resize(got);
    return bytes;
}

// cmd and PowerShell hand '*' and '?' to the program: blockcfg-check and
// blockcfg-fmt expand them in a word that was not quoted; a pattern that
// matches nothing, or a quoted one, stays as it is. The translator's own
// arguments are never expanded.
TEST_F(windows, wildcards_in_file_arguments_are_expanded) {
    fs::create_directories(work / "scripts");
    fs::create_directories(work / "my scripts");
    write_bytes(work / "scripts" / "a.src", "function a\n{\nsay hi\n}\n");
    write_bytes(work / "scripts" / "b.src", "function b\n{\nsay hi\n}\n");
    write_bytes(work / "my scripts" / "c.src", "function c\n{\nsay hi\n}\n");
    child_run::options check, fmt;
    check.program = BLOCKCFG_CHECK_EXE;
    fmt.program = BLOCKCFG_FMT_EXE;
    EXPECT_EQ(child_run::run(work, {"scripts\\*.src"}, check).status, 0);
    fmt.output = work / "listed.txt";
    child_run::outcome listed = child_run::run(work, {"--check", "scripts\\?.src"}, fmt);
    EXPECT_EQ(listed.status, 1) << listed.messages;
    EXPECT_EQ(read_file(work / "listed.txt"), "scripts\\a.src\nscripts\\b.src\n");
    child_run::outcome none = child_run::run(work, {"scripts\\none*.src"}, check);
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.messages.find("scripts\\none*.src"), std::string::npos) << none.messages;
    EXPECT_NE(none.messages.find("no file matches the pattern"), std::string::npos) << none.messages;
    // A folder with a space is quoted: its pattern still expands where the
    // wildcard stands outside the quotes, and a quoted wildcard is left as
    // written.
    child_run::options typed = check;
    typed.as_typed = true;
    std::string folder = (work / "my scripts").string();
    const std::string words[] = {"\"my scripts\"\\*.src", "\"" + folder + "\"\\c.*", "my\" \"scripts\\?.src"};
    for (const std::string& word : words) {
        child_run::outcome expanded = child_run::run(work, {"-Wno-bare-call", word}, typed);
        EXPECT_EQ(expanded.status, 0) << word << ": " << expanded.messages;
    }
    child_run::outcome quoted = child_run::run(work, {"\"my scripts\\*.src\""}, typed);
    EXPECT_EQ(quoted.status, 1);
    EXPECT_NE(quoted.messages.find("my scripts\\*.src"), std::string::npos) << quoted.messages;
    fmt.output.clear();
    child_run::outcome unmatched = child_run::run(work, {"--check", "scripts\\none*.src"}, fmt);
    EXPECT_EQ(unmatched.status, 1);
    EXPECT_NE(unmatched.messages.find("cannot read scripts\\none*.src: no file matches the pattern"), std::string::npos)
        << unmatched.messages;
}

// "/?" asks the new programs for help, as Windows users ask any program.
TEST_F(windows, slash_question_mark_is_help) {
    for (std::string program : {BLOCKCFG_CHECK_EXE, BLOCKCFG_FMT_EXE, BLOCKCFG_LSP_EXE}) {
        child_run::options how;
        how.program = program;
        how.output = work / "help.txt";
        child_run::outcome help = child_run::run(work, {"/?"}, how);
        EXPECT_EQ(help.status, 0) << program << ": " << help.messages;
        EXPECT_NE(read_file(work / "help.txt").find("Usage: "), std::string::npos) << program;
    }
}

// A console shows what the programs write as written: the UTF-8 bytes
// reach it as UTF-16, through its own call. (A file or a pipe gets the
// bytes, as every other test here reads them.)
TEST_F(windows, a_console_shows_any_text_as_written) {
    if (!::GetConsoleWindow() && !::AllocConsole() && ::GetLastError() != ERROR_ACCESS_DENIED)
        GTEST_SKIP() << "no console here: " << ::GetLastError();
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE screen = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherited, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO before{};
    if (screen == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(screen, &before))
        GTEST_SKIP() << "no console screen buffer here";
    std::wstring line = child_run::quoted(child_run::wide(BLOCKCFG_EXE)) + L" " +
                        child_run::quoted(L"J\u00f6rg\\\u043c\u0435\u043d\u044e.src") + L" cfg\\ nosuch\\";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = screen;
    startup.hStdError = screen;
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, work.wstring().c_str(),
                                 &startup, &child));
    ::WaitForSingleObject(child.hProcess, INFINITE);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    // What the run wrote stands from where the cursor stood before it.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(::GetConsoleScreenBufferInfo(screen, &info));
    std::wstring shown(static_cast<std::size_t>(info.dwSize.X) * 4, L' ');
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(screen, shown.data(), static_cast<DWORD>(shown.size()),
                                  COORD{0, before.dwCursorPosition.Y}, &read);
    ::CloseHandle(screen);
    shown.resize(read);
    EXPECT_NE(shown.find(L"J\u00f6rg\\\u043c\u0435\u043d\u044e.src"), std::wstring::npos)
        << child_run::quoted(shown).size();
}

TEST_F(windows, paths_past_260_characters) {
    std::string relative;
    fs::path folder = work;
    for (int i = 0; i < 12; ++i) {
        std::string name = "a_rather_long_folder_name_" + std::to_string(i);
        relative += name + "\\";
        folder /= name;
        ::CreateDirectoryW(long_form(folder).c_str(), nullptr);
    }
    ASSERT_GT(folder.wstring().size(), 300u);
    write_long(folder / "demo.src", demo);
    child_run::outcome result = child_run::run(work, {relative + "demo.src", "", ""});
    EXPECT_EQ(result.status, 0) << result.messages;
    EXPECT_EQ(read_long(folder / "demo_f.cfg"), demo_f);
    for (; folder != work; folder = folder.parent_path()) {
        for (const char* name : {"demo.src", "demo.cfg", "demo_f.cfg"}) ::DeleteFileW(long_form(folder / name).c_str());
        ::RemoveDirectoryW(long_form(folder).c_str());
    }
}

TEST_F(windows, a_drive_relative_path_names_outputs_as_everywhere) {
    std::string drive = work.string().substr(0, 2);  // "C:", the folder's drive, current in the run
    ASSERT_EQ(drive[1], ':');
    write_bytes(work / "demo.src", demo);
    child_run::outcome result = child_run::run(work, {drive + "demo.src", "", "gen_"});
    EXPECT_EQ(result.status, 0) << result.messages;
    EXPECT_EQ(read_file(work / "gen_demo_f.cfg"), demo_f);
}

TEST_F(windows, a_file_another_program_holds_is_a_write_error_that_loses_nothing) {
    write_bytes(work / "demo.src", demo);
    write_bytes(work / "demo_f.cfg", "held\r\n");
    HANDLE held = ::CreateFileW((work / "demo_f.cfg").wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    child_run::outcome result = child_run::run(work, {"demo.src", "", ""});
    ::CloseHandle(held);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.messages, "File write error: demo_f.cfg\n");
    EXPECT_EQ(read_file(work / "demo_f.cfg"), "held\r\n");
    EXPECT_EQ(read_file(work / "demo.cfg"), "sp_sc_exec_file \"demo_f.cfg\"\r\n");
}

TEST_F(windows, a_read_only_output_is_a_write_error) {
    write_bytes(work / "demo.src", demo);
    write_bytes(work / "demo_f.cfg", "kept\r\n");
    ::SetFileAttributesW((work / "demo_f.cfg").wstring().c_str(), FILE_ATTRIBUTE_READONLY);
    child_run::outcome result = child_run::run(work, {"demo.src", "", ""});
    ::SetFileAttributesW((work / "demo_f.cfg").wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.messages, "File write error: demo_f.cfg\n");
    EXPECT_EQ(read_file(work / "demo_f.cfg"), "kept\r\n");
}

// Two runs writing the same names at once: the lock makes the second wait,
// so each file is one run's complete output.
TEST_F(windows, a_second_writer_waits_for_the_first) {
    std::string one = "function f\n{\n", two = "function f\n{\n";
    for (int i = 0; i < 20000; ++i) {
        one += "  one " + std::to_string(i) + "\n";
        two += "  two\n";
    }
    fs::create_directories(work / "x");
    fs::create_directories(work / "y");
    write_bytes(work / "x" / "demo.src", one + "}\n");
    write_bytes(work / "y" / "demo.src", two + "}\n");
    child_run::process first = child_run::start(work, {"x\\demo.src", "", "..\\"}, {});
    child_run::process second = child_run::start(work, {"y\\demo.src", "", "..\\"}, {});
    EXPECT_EQ(child_run::finish(first).status, 0);
    EXPECT_EQ(child_run::finish(second).status, 0);
    std::string written = read_file(work / "demo_f.cfg");
    bool from_one = written.find("one 19999") != std::string::npos, from_two = written.find("two") != std::string::npos;
    EXPECT_NE(from_one, from_two) << "the outputs of both runs are mixed";
    EXPECT_TRUE(written.ends_with("sp_sc_cvar_unescape f f\r\n\r\n"));
    EXPECT_EQ(written.find("sp_sc_cvar_unescape"), written.rfind("sp_sc_cvar_unescape"));
}

// What the console handler does on Ctrl-C before the run ends: an output
// rewritten in place keeps only what reached it, not the old tail.
TEST_F(windows, the_console_handler_cuts_an_open_output_to_what_reached_it) {
    write_bytes(work / "out.cfg", std::string(1000, 'o'));
    {
        output_file file = create_output_file((work / "out.cfg").string(), {}, true);
        write_output(file, std::string(100000, 'n'));  // more than the buffer, so most of it reached the file
        platform::cut_open_outputs();
        EXPECT_EQ(read_file(work / "out.cfg").find('o'), std::string::npos);
        close_output(file);
    }
    EXPECT_EQ(read_file(work / "out.cfg"), std::string(100000, 'n'));
}

TEST_F(windows, standard_streams_are_bytes) {
    std::string messy = "function f\r\n{\r\nsay \"hi\"\r\n}\r\n\x1A tail\n";
    write_bytes(work / "in.src", messy);
    child_run::options how;
    how.program = BLOCKCFG_FMT_EXE;
    how.input = work / "in.src";
    how.output = work / "out.src";
    child_run::outcome result = child_run::run(work, {}, how);
    EXPECT_EQ(result.status, 0) << result.messages;
    EXPECT_EQ(read_file(work / "out.src"), "function f\r\n{\r\n  say \"hi\"\r\n}\r\n\x1A tail\n");
}

}  // namespace

// A SARIF location names the file a code-scanning tool can find: the long
// form, a drive-relative and a rooted path each as the absolute file URI.
TEST_F(windows, sarif_names_every_path_form_by_its_absolute_uri) {
    fs::path before = fs::current_path();
    fs::current_path(work);
    std::string absolute = (work / "x.src").string();
    std::string uri = sarif_uri(absolute);
    ASSERT_TRUE(uri.starts_with("file:///")) << uri;
    std::string drive = work.root_name().string(), rooted = (work.relative_path() / "x.src").string();
    for (const std::string& path : {"\\\\?\\" + absolute, drive + "x.src", "\\" + rooted})
        EXPECT_EQ(sarif_uri(path), uri) << path;
    EXPECT_EQ(sarif_uri("\\\\?\\UNC\\host\\share\\x.src"), "file://host/share/x.src");
    EXPECT_EQ(sarif_uri("scripts\\x.src"), "scripts/x.src");
    fs::current_path(before);
}
