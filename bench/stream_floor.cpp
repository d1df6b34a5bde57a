// The floor a translation cannot go below, streaming: reads the source in
// 1 MiB chunks into one reused buffer, finds each line end with memchr, and
// writes each line plus filler bytes, so that it writes as many bytes into
// as many files as the translation did, and does nothing else. Each file is
// written through a 64 KB buffer; an existing one is rewritten in place and
// cut at close, as blockcfg does it.
//   bench_stream_floor SOURCE MANIFEST
// MANIFEST holds one line per file, "SIZE PATH", in the order of creation.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct planned_file {
    std::size_t size;
    std::string path;
};

// The files in turn, each taking bytes until it holds its size.
struct output_stream {
    const std::vector<planned_file>& plan;
    std::size_t next = 0;
    int fd = -1;
    std::size_t left = 0;  // what the open file still takes
    off_t old_size = 0;
    std::unique_ptr<char[]> buffer = std::make_unique<char[]>(64 << 10);
    std::size_t used = 0;
    bool ok = true;

    void flush() {
        for (std::size_t done = 0; done < used;) {
            ssize_t put = ::write(fd, buffer.get() + done, used - done);
            if (put <= 0) {
                ok = false;
                break;
            }
            done += static_cast<std::size_t>(put);
        }
        used = 0;
    }
    void close_file() {
        flush();
        struct stat status {};
        off_t written = ::lseek(fd, 0, SEEK_CUR);
        if (old_size > written && ::ftruncate(fd, written) != 0) ok = false;
        (void)status;
        ok = ::close(fd) == 0 && ok;
        fd = -1;
    }
    bool open_next() {
        while (fd < 0 || left == 0) {
            if (fd >= 0) close_file();
            if (next == plan.size()) return false;
            fd = ::open(plan[next].path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
            struct stat status {};
            if (fd < 0 || ::fstat(fd, &status) != 0) {
                ok = false;
                return false;
            }
            old_size = status.st_size;
            left = plan[next++].size;
            if (left == 0) continue;
        }
        return true;
    }
    void put(const char* p, std::size_t n) {
        while (n > 0 && open_next()) {
            std::size_t piece = std::min({n, left, (std::size_t{64} << 10) - used});
            std::memcpy(buffer.get() + used, p, piece);
            used += piece;
            left -= piece;
            p += piece;
            n -= piece;
            if (used == (std::size_t{64} << 10)) flush();
        }
    }
    void finish(const char* filler, std::size_t filler_size) {
        while (open_next()) put(filler, std::min(left, filler_size));
        if (fd >= 0) close_file();
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::vector<planned_file> plan;
    std::ifstream manifest(argv[2]);
    std::size_t total = 0;
    for (planned_file file; manifest >> file.size && manifest.get() && std::getline(manifest, file.path);) {
        total += file.size;
        plan.push_back(file);
    }
    int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (in < 0 || ::fstat(in, &status) != 0) return 1;
    double ratio = status.st_size > 0 ? static_cast<double>(total) / static_cast<double>(status.st_size) : 0;

    constexpr std::size_t chunk = std::size_t{1} << 20;
    std::vector<char> buffer(chunk);
    static const char filler[4096] = {};
    output_stream out{plan};
    std::size_t read_so_far = 0, written = 0;
    std::size_t carry = 0;  // a line's head left from the last chunk
    for (;;) {
        ssize_t got = ::read(in, buffer.data() + carry, buffer.size() - carry);
        if (got < 0) return 1;
        std::size_t end = carry + static_cast<std::size_t>(got);
        const char* p = buffer.data();
        const char* stop = buffer.data() + end;
        for (;;) {
            const char* feed = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(stop - p)));
            if (!feed && got > 0 && p != buffer.data()) break;  // finish the line with the next chunk
            const char* line_end = feed ? feed + 1 : stop;
            std::size_t length = static_cast<std::size_t>(line_end - p);
            if (length == 0) break;
            out.put(p, length);
            read_so_far += length;
            written += length;
            // Filler so that the output keeps pace with what blockcfg writes.
            std::size_t due = static_cast<std::size_t>(static_cast<double>(read_so_far) * ratio);
            while (written < due) {
                std::size_t piece = std::min(due - written, sizeof filler);
                out.put(filler, piece);
                written += piece;
            }
            p = line_end;
            if (!feed) break;
        }
        carry = static_cast<std::size_t>(stop - p);
        if (carry == buffer.size()) buffer.resize(buffer.size() * 2);  // a line longer than the buffer
        std::memmove(buffer.data(), p, carry);
        if (got == 0) break;
    }
    out.finish(filler, sizeof filler);
    ::close(in);
    return out.ok ? 0 : 1;
}
