// Starting another program and collecting what it prints, on Windows.
#include "platform/windows.h"

#include <vector>

namespace platform {

namespace {

// One argument as the C runtime splits a command line again: quoted where
// it holds a blank or a quote, with the backslashes before a quote doubled.
void append_argument(std::wstring& line, const std::wstring& arg) {
    if (!line.empty()) line += L' ';
    // An empty argument must be written as "" or it would vanish from the line. Without quotes,
    // backslashes stand for themselves.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    // Each turn counts a run of backslashes, then looks at what follows it, because that decides
    // how many are written.
    for (std::size_t i = 0;; ++i) {
        std::size_t backslashes = 0;
        while (i < arg.size() && arg[i] == L'\\') ++i, ++backslashes;
        if (i == arg.size()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        // One backslash before a quote becomes three: two for itself and one that escapes the
        // quote.
        if (arg[i] == L'"')
            line.append(backslashes * 2 + 1, L'\\');
        else
            line.append(backslashes, L'\\');
        line += arg[i];
    }
    line += L'"';
}

}  // namespace

std::string own_executable() {
    std::wstring path(32768, L'\0');
    DWORD size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A size equal to the buffer's means the path was cut off, and a partial path is not returned.
    if (size == 0 || size >= path.size()) return {};
    path.resize(size);
    return to_utf8(path);
}

std::string program_beside(const std::string& name) {
    std::string self = own_executable();
    std::size_t slash = self.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : self.substr(0, slash + 1) + name + ".exe";
}

program_run run_program(const std::string& program, const std::vector<std::string>& args) {
    program_run run;
    std::wstring line, wide;
    if (!to_wide(program, wide)) {
        run.reason = "the program's name is not UTF-8";
        return run;
    }
    // The program goes in as the first word, quoted if needed, because CreateProcessW gets no
    // separate program name and takes it from the line.
    append_argument(line, wide);
    for (const std::string& arg : args) {
        if (!to_wide(arg, wide)) {
            run.reason = "an argument is not UTF-8";
            return run;
        }
        append_argument(line, wide);
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
        run.reason = last_error_text();
        return run;
    }
    // The child inherits only the write end; the read end stays with this process.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    HANDLE null_input =
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_input;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets its own terminated, writable
    // copy.
    std::vector<wchar_t> command(line.begin(), line.end());
    command.push_back(L'\0');
    BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                  &startup, &process);
    // Taken before the handles are closed, as those calls could replace the last error.
    if (!started) run.reason = last_error_text();
    // While this process held a write end, the reading loop below would never see the end of the
    // output.
    CloseHandle(write_end);
    if (null_input != INVALID_HANDLE_VALUE) CloseHandle(null_input);
    if (started) {
        run.started = true;
        char buffer[4096];
        // Output is drained before the wait; a child blocked on a full pipe would otherwise never
        // exit.
        for (DWORD got = 0; ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0;)
            run.output.append(buffer, got);
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        // Codes above the int range turn negative: 0xC0000005 becomes -1073741819.
        run.status = static_cast<int>(code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(read_end);
    return run;
}

}  // namespace platform
