#include "commands/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <new>
#include <string_view>
#include <typeinfo>
#include <algorithm>

#include "platform/platform.h"
#include "format/indent_setting.h"
#include "syntax/diagnostics.h"

std::optional<int> answer_help_or_version(const std::vector<std::string>& args, const char* usage,
                                          const char* version_line, std::FILE* out) {
    for (const std::string& arg : args) {
        if (arg == "--") break;
        bool help = arg == "--help" || (platform::slash_question_is_help && arg == "/?");
        if (help || arg == "--version") {
            std::fputs(help ? usage : version_line, out);
            return 0;
        }
    }
    return std::nullopt;
}

namespace {

// The option of `table` that `arg` gives, and its value; the value of one
// that takes the next argument is left for the caller.
const option_spec* match(std::string_view arg, std::span<const option_spec> table, std::string& value) {
    for (const option_spec& spec : table) {
        // The -W entry takes whatever starts with -W, so a table entry after it with such a name
        // is not reached.
        if (spec.name == "-W") {
            if (!arg.starts_with("-W")) continue;
            value = arg.substr(2);
            return &spec;
        }
        if (arg == spec.name) {
            value.clear();
            // An option that needs =VALUE but stands alone is no match, and the caller reports it
            // as unknown.
            return spec.kind == option_spec::joined_value ? nullptr : &spec;
        }
        // --indent=4 gives "4" and --indent= gives an empty value. A flag with = falls through and
        // ends as unknown, as --check=x does. The size test keeps the index below inside arg.
        if (spec.kind != option_spec::flag && arg.size() > spec.name.size() && arg.starts_with(spec.name) &&
            arg[spec.name.size()] == '=') {
            value = arg.substr(spec.name.size() + 1);
            return &spec;
        }
    }
    return nullptr;
}

}  // namespace

command_line read_command_line(const std::vector<std::string>& args, std::span<const option_spec> table) {
    command_line line;
    bool only_files = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (only_files || arg == "-" || !arg.starts_with("-")) {
            line.files.push_back(args[i]);
            continue;
        }
        if (arg == "--") {
            only_files = true;
            continue;
        }
        std::string value;
        const option_spec* spec = match(arg, table, value);
        if (!spec) throw usage_error{format_message<diag::usage_unknown_option>(args[i])};
        // The value was in the same argument if arg is longer than the name, so only the bare name
        // takes the next one. That one is taken even if it starts with a dash.
        bool value_follows = spec->kind == option_spec::value && arg == spec->name;
        if (value_follows) value = i + 1 < args.size() ? args[++i] : "";
        line.options.push_back({spec->name, std::move(value), args[i - (value_follows ? 1 : 0)]});
    }
    return line;
}

namespace {

// "PROGRAM: ", built without allocating; a longer name is cut.
struct program_prefix {
    char bytes[256];
    std::size_t size = 0;

    explicit program_prefix(std::string_view program) {
        // Two bytes stay free for the colon and the space: at most 254 of the name and these two
        // fill the 256. There is no ending zero, so text() must carry the size.
        program = program.substr(0, sizeof bytes - 2);
        std::copy(program.begin(), program.end(), bytes);
        size = program.size();
        bytes[size++] = ':';
        bytes[size++] = ' ';
    }
    std::string_view text() const { return {bytes, size}; }
};

}  // namespace

int report_usage_error(const char* program, const usage_error& error, std::FILE* err) {
    write_message<diag::usage_frame>(err, program_prefix(program).text(), error.message, program);
    return 2;
}

namespace {

const char* memory_prefix = "";
std::terminate_handler earlier_handler = nullptr;

// Memory can run out where no handler can take it: at the program's very
// first allocation the C++ library has no reserve left to throw
// std::bad_alloc with, and a library's destructor may allocate, where an
// exception ends the program. Both end it through std::terminate; where
// memory is out, that end is said as running out of memory is said
// anywhere else, after what was written reaches its file. Any other end is
// the library's own.
bool out_of_memory_now() {
    if (const std::type_info* thrown = abi::__cxa_current_exception_type()) return *thrown == typeid(std::bad_alloc);
    void* probe = std::malloc(4096);
    std::free(probe);
    return probe == nullptr;
}

[[noreturn]] void end_for_memory() {
    if (out_of_memory_now()) {
        std::fflush(nullptr);
        write_message<diag::out_of_memory>(stderr, memory_prefix);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (earlier_handler) earlier_handler();
    std::abort();
}

}  // namespace

std::vector<std::string> arguments_of(int argc, char** argv, const char* prefix, bool expand_wildcards) {
    memory_prefix = prefix;
    if (!earlier_handler) earlier_handler = std::set_terminate(end_for_memory);
    try {
        return platform::command_line_arguments(argc, argv, expand_wildcards);
    } catch (const std::bad_alloc&) {
        write_message<diag::out_of_memory>(stderr, prefix);
        std::exit(1);
    }
}

namespace {

void report_output_error(const char* program, int code, std::FILE* err) {
    write_message<diag::cannot_write_output>(err, program_prefix(program).text(),
                                             code ? std::strerror(code) : "Input/output error");
}

}  // namespace

// The reason of a write that failed before is still in errno, unless a
// later call changed it.
bool finish_standard_output(const char* program, std::FILE* out, std::FILE* err) {
    // errno is read before it is cleared, and only if the stream already carries an error;
    // otherwise an old value could pass for the reason.
    int earlier = std::ferror(out) ? errno : 0;
    errno = 0;
    bool flushed = std::fflush(out) == 0;
    // A flush can succeed after an earlier write failed. Then the earlier code is reported, and if
    // that is 0 the message says "Input/output error".
    int code = flushed ? earlier : errno;
    if (flushed && !std::ferror(out)) return true;
    report_output_error(program, code, err);
    return false;
}

// A standard output that was closed before the run reports a bad
// descriptor here: where nothing was written to it that is no failure, and
// where something was, finish_standard_output has said so already.
int close_standard_output(const char* program, int status) {
    errno = 0;
    if (std::fclose(stdout) == 0 || errno == EBADF) return status;
    report_output_error(program, errno, stderr);
    return 1;
}

int report_out_of_memory(const char* program, std::FILE* err) {
    write_message<diag::out_of_memory>(err, program_prefix(program).text());
    return 1;
}

int indent_option(const std::string& value) {
    // The order matters: length and digits are tested before std::stoi, which therefore cannot
    // throw here. "07" gives 7, while "007" is refused for its length.
    if (value.empty() || value.size() > 2 || value.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(value) > max_indent)
        throw usage_error{format_message<diag::usage_indent>(max_indent)};
    return std::stoi(value);
}
