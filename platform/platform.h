#pragma once

// Every call the programs make to the operating system, behind one small
// interface: reading a source (mapped or read), rewriting an output in
// place under a lock, the standard streams, replacing a file whole, and the
// handler that cuts every open output when a run is interrupted. Paths are
// UTF-8; everything is read and written as bytes.
//
// Nothing here fails by throwing: a call reports failure in its result, and
// the caller decides what the failure means.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Which file a path leads to, whatever the path's spelling.
struct file_identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const file_identity&) const = default;
};

// A modification time, in nanoseconds since an epoch of the system's.
using file_time = std::int64_t;

// A clock reading as cheap as the system offers, comparable with file
// times.
file_time coarse_now();

// Asks for huge pages for the `size` bytes at `data`, not yet touched,
// where that pays: filling a buffer of many megabytes costs one page fault
// every 4 KB otherwise.
void advise_huge_pages(void* data, std::size_t size);

// The memory the system could give now without taking it from others, in
// bytes; 0 where it does not say. An input of unknown size is refused
// before it outgrows it, since an allocation that the system promises but
// cannot keep ends the machine's other programs, not this one.
std::size_t memory_available();

// Whether the processor can shuffle bytes (SSSE3); false elsewhere.
bool cpu_can_shuffle();

// ---- Sources

// A descriptor or a handle, as the system has them.
using native_handle = std::intptr_t;

struct source_file {
    native_handle handle = -1;
    bool regular = false;  // a regular file, whose size is known
    std::size_t size = 0;
    file_identity identity{};
};

// Opens `path` to read it; false when it cannot be opened or looked at.
// The path "/dev/stdin" is standard input, on every system.
bool open_source(const std::string& path, source_file& file);

// Reads up to `size` bytes; the count read, 0 at the end, -1 on an error.
std::ptrdiff_t read_source(source_file& file, char* into, std::size_t size);

void close_source(source_file& file);

// Maps the first `size` bytes of a regular source, or gives null where the
// system refuses (the caller reads the file instead). Another process may
// cut the file short while it is mapped: the pages lost read as zero bytes
// from then on, and mapping_lost_pages tells so.
std::shared_ptr<const char> map_source(const source_file& file, std::size_t size);

bool mapping_lost_pages(const char* mapping);

// A file read whole before anything is written: its bytes up to the first
// `stop` byte, read into memory or mapped, and which file it was.
struct loaded_file {
    std::string data;  // the bytes, when they were read
    // The bytes, when the file was mapped instead, and what keeps the
    // mapping.
    std::string_view mapped{};
    std::shared_ptr<const char> mapping{};
    file_identity identity{};
    std::string reason{};  // why it could not be loaded, where the system said

    std::string_view bytes() const { return mapping ? mapped : std::string_view(data); }
};

// Reads the file at `path` up to its end or its first `stop` byte, whichever
// comes first: nothing after a stop byte is read. With `map`, a regular file
// is mapped where the system allows and read otherwise, since copying a
// large file into fresh memory costs more than reading it. False when the
// file cannot be opened or read (missing, a folder, an I/O error).
bool load_file(const std::string& path, bool map, char stop, loaded_file& file);

// Whether another process cut the mapped file short since it was loaded: the
// lost pages read as zero bytes, so what was read cannot be trusted.
bool lost_pages(const loaded_file& file);

// Doubles `data` to read more of an input of unknown size into it, or, when
// that would take more memory than the system has to give, fails as an
// allocation does (std::bad_alloc, the one exception a call here throws).
void grow_for_more(std::string& data);

// Reads `in` to its end into `bytes`; false when a read fails.
bool read_whole_stream(std::FILE* in, std::string& bytes);

// Reserves room for `size` bytes in `data`, in huge pages where that pays.
void prefer_huge_pages(std::string& data, std::size_t size);

// ---- Outputs rewritten in place

struct output_handle {
    native_handle handle = -1;
    bool is_open() const { return handle >= 0; }
};

struct output_status {
    bool regular = false;
    std::int64_t size = 0;
    file_identity identity{};
    file_time modified = 0;
};

// Opens `path` for writing from its start, creating it, without cutting
// what it holds; when `locked`, waits for the lock that keeps a second
// writer out; then looks at the file, refusing one that is among `refused`
// (the source, or an output still being written). False when any of that
// fails.
bool open_output(const std::string& path, std::span<const file_identity> refused, bool locked, output_handle& file,
                 output_status& status);

// Writes `bytes`, all of them unless the system takes no more; the count
// that reached the file.
std::size_t write_output(output_handle file, std::string_view bytes);

bool truncate_output(output_handle file, std::int64_t size);

// Marks the file as modified now.
bool touch_output(output_handle file);

bool close_output(output_handle& file);

// Cuts every open output file to the bytes that reached it, so that none
// keeps the tail of an older, longer file. Safe in a signal handler.
void cut_open_outputs() noexcept;

// Until the run ends, a signal or console event that would end it first
// cuts every open output; then the run ends as that signal says.
void cut_outputs_when_interrupted();

// ---- Standard streams

// Standard streams that the program was started without are opened on the
// null device, so that no output file is given their descriptors.
void fill_closed_standard_streams();

// Where the system has text streams, all three are switched to bytes, so
// that nothing is added to or taken from what the programs write and read.
void use_binary_standard_streams();

// Where standard output or error is a console that reads a code page of its
// own (Windows), what the program writes there reaches it as UTF-16, so
// that any text shows as written; a file or a pipe gets UTF-8 bytes as
// elsewhere.
void write_consoles_as_utf16();

// The arguments after the program's name, in UTF-8 whatever the system
// passes them in. Where the shell leaves wildcards to the program
// (Windows), `expand_wildcards` expands '*' and '?' in the last part of an
// argument where they were written outside quotes (`"C:\My Name"\*.src`
// expands, `"*.src"` does not); a pattern that matches nothing stays as it
// is, and reading it says that no file matches.
std::vector<std::string> command_line_arguments(int argc, char** argv, bool expand_wildcards = false);

// A word of a Windows command line, and whether any of it was quoted.
struct command_word {
    std::string text;
    bool quoted = false;
    // Its last part holds a wildcard, and none of its wildcards there was
    // quoted.
    bool expands = false;
    bool operator==(const command_word&) const = default;
};

// No Windows file name holds '*' or '?': a path whose last part does is a
// wildcard that matched nothing and was left as written, which a failed
// read says in these words. Elsewhere any name may hold them.
bool is_unmatched_pattern(std::string_view path);
inline constexpr const char* unmatched_pattern_reason = "no file matches the pattern";

// Windows users ask any program for help with "/?"; elsewhere it is a path.
#ifdef _WIN32
inline constexpr bool slash_question_is_help = true;
#else
inline constexpr bool slash_question_is_help = false;
#endif

// A Windows command line split as the C runtime splits it: the program's
// name first (to the next blank, or within quotes), then words at blanks
// outside quotes, where 2n backslashes before '"' stand for n and the quote
// opens or closes, 2n+1 for n and a '"' of the word, and '""' inside quotes
// for one '"'.
std::vector<command_word> split_command_line(std::string_view line);

// A write to a pipe whose reader went away fails instead of ending the
// program.
void ignore_broken_pipes();

bool is_terminal(std::FILE* stream);

// Whether colour sequences written to `stream` show as colour, or go where
// they are kept as bytes (a file, a pipe). A Windows console is asked to
// take them first; one that cannot would show them as text.
bool shows_colour_sequences(std::FILE* stream);

// Whether a stream collects what is written to it in a buffer of its own,
// which it does not flush at each line.
bool is_fully_buffered(std::FILE* stream);

// Writes to a stream that one thread writes.
void write_stream(std::FILE* stream, std::string_view bytes);

// Standard input and output as bytes: reads and writes straight through,
// for the language server.
std::ptrdiff_t read_standard_input(char* into, std::size_t size);
bool write_standard_output(std::string_view bytes);

// ---- Whole files

// What identifies a file's contents as they were read: a rewrite checks it
// again, so that it never replaces a newer save.
struct file_stamp {
    file_identity identity{};
    std::int64_t size = -1;
    file_time modified = 0;
    // The time of the last change of the file or its status, which no
    // program can set back as it can the modification time.
    file_time changed = 0;
    bool operator==(const file_stamp&) const = default;
};

// Reads a whole regular file; anything else (a folder, a FIFO, a device)
// is refused before a byte is read, so that nothing waits for a writer or
// reads without end. On failure, why in `reason`.
bool read_whole_file(const std::string& path, std::string& bytes, file_stamp& stamp, std::string& reason);

// The first `size` bytes of a regular file (fewer where it is shorter);
// false for anything else, which is neither waited for nor read, and for
// the "files" of the kernel's own file systems (/proc, /sys), which hold
// the running system's state.
bool read_file_start(const std::string& path, std::size_t size, std::string& bytes);

// Whether `path` names a regular file, found without opening it; not one
// of the kernel's own file systems.
bool is_regular_file(const std::string& path);

// A lock on a file that is read to be rewritten: a second blockcfg-fmt -w
// or blockcfg-check --fix of the same file waits for it, and then reads
// what the first one wrote. Held until it is destroyed.
struct file_lock {
    native_handle handle = -1;
    file_lock() = default;
    file_lock(const file_lock&) = delete;
    file_lock& operator=(const file_lock&) = delete;
    ~file_lock();
};

// As read_whole_file, with the file locked first, for as long as `lock`
// lives: the read, the change and the replace are one step for every run
// of ours that rewrites the file.
bool read_file_to_rewrite(const std::string& path, std::string& bytes, file_stamp& stamp, file_lock& lock,
                          std::string& reason);

// Replaces the file at `path`, still as `stamp` says it was read (as
// `old_text`), by `text`, so that the file is always exactly one of the
// two: written beside it and renamed over it, with its mode, owner, group
// and extended attributes, or, where those cannot all be kept or other
// names link to it, rewritten in place: the space for its new size taken
// on the disk before a byte changes (the file not lengthened by it),
// catchable signals held off while the bytes change, and the changed bytes
// put back where a call still fails. The last look at the old text comes
// as late as the system allows: after swapping the two files' names where
// it can (swapping back where it changed), through the writing descriptor
// in place. A catchable signal meanwhile removes what was written beside
// it. A file that cannot be written to (read-only) is refused. False, with
// why in `reason`, when the file changed since it was read or cannot be
// written; it is then left as it was.
bool replace_file(const std::string& path, std::string_view text, std::string_view old_text, const file_stamp& stamp,
                  std::string& reason);

// The regular files under a folder whose names end in `suffix`, in UTF-8
// with '/' between folders, at most `limit` of them (`more` says whether
// others were left). Hidden folders and links to folders are not entered.
struct folder_files {
    std::vector<std::string> paths;
    bool more = false;
};
folder_files files_under(const std::string& folder, std::string_view suffix, std::size_t limit);

// The folder the program runs in, in UTF-8; empty where it cannot say.
std::string current_directory();

// ---- Paths, as text

// Whether `c` separates folders in a path: '/' everywhere, and '\\' too on
// Windows (elsewhere a backslash may stand in a name).
bool is_path_separator(char c);

// Whether `path` names a file from the root rather than from the current
// folder ("C:\\x", "\\\\server\\x" on Windows).
bool is_absolute_path(std::string_view path);

// The path as a URI can name it: on Windows, one in the long form
// ("\\?\C:\x", "\\?\UNC\server\share\x") in its usual form, and one
// that is neither relative nor absolute (drive-relative "C:x", rooted
// "\x") made absolute; any other path as it stands.
std::string nameable_path(std::string_view path);

// The path made absolute (from the current folder) and without "." and
// ".." steps: the folders from the root down, the file's name last (the
// root itself an empty first step on POSIX, the drive on Windows).
std::vector<std::string> path_steps(const std::string& path);

// The path a file URI names, given its host and its decoded path ("/C:/x"
// on Windows stands for "C:/x", and a host other than "localhost" names a
// share there); none where the system has no such path (a host elsewhere).
std::optional<std::string> path_of_file_uri(std::string_view host, std::string path);

// ---- Other programs

// The path of this program's own file, in UTF-8; empty where the system
// does not say.
std::string own_executable();

// A program's own file beside this program's: `name` in the same folder,
// with the system's ending for programs.
std::string program_beside(const std::string& name);

struct program_run {
    bool started = false;
    int status = -1;     // its exit status; 128 + the signal that ended it
    std::string output;  // its standard output and error, as they came
    std::string reason;  // why it did not start
};

// Runs `program` (a path, or a name looked up on PATH) with `args`, no
// shell between: its standard input the null device, its standard output
// and error collected, and waits for it to end.
program_run run_program(const std::string& program, const std::vector<std::string>& args);

}  // namespace platform
