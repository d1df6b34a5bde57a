#pragma once

// Reading back what a run wrote, for the tests.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

// A tag of this test process, for names of scratch folders that another
// test process running at the same time does not use.
inline std::string process_tag() {
#ifdef _WIN32
    return std::to_string(::_getpid());
#else
    return std::to_string(::getpid());
#endif
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The names, without their extension, of the files of `dir` that end in
// `extension`, sorted: one test case each.
inline std::vector<std::string> case_names(const std::filesystem::path& dir, const std::string& extension) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == extension) names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline void write_bytes(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// A temporary file opened for update, gone when it is closed. Windows'
// tmpfile makes its files in the root of the drive, under names that
// processes running at once may share.
inline std::FILE* scratch_file() {
#ifdef _WIN32
    static int count = 0;
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("blockcfg-" + process_tag() + "-" + std::to_string(++count) + ".tmp");
    return ::_wfopen(path.wstring().c_str(), L"w+bD");
#else
    return std::tmpfile();
#endif
}

// Everything written so far to a temporary file opened for update.
inline std::string read_written(std::FILE* file) {
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    return text;
}

// What an in-process program returned and wrote on its output and error
// streams, which it is given as temporary files.
struct captured {
    int status;
    std::string out;
    std::string err;
};

template <class Program>
captured capture(Program&& program) {
    std::FILE* out = scratch_file();
    std::FILE* err = scratch_file();
    int status = program(out, err);
    captured result{status, read_written(out), read_written(err)};
    std::fclose(out);
    std::fclose(err);
    return result;
}
