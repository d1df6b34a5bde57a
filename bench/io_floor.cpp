// The I/O floor a translation cannot go below: reads the source in large
// chunks and writes the same number of bytes into the same files as the
// translation did, each file opened, written in large chunks, cut to its
// length and closed. Like blockcfg, it rewrites an existing file in place
// rather than emptying it first, which costs far more on common file systems.
//   bench_io_floor SOURCE MANIFEST
// MANIFEST holds one line per file, "SIZE PATH", in the order of creation.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    constexpr std::size_t chunk = std::size_t{1} << 20;
    std::vector<char> data;
    int in = ::open(argv[1], O_RDONLY);
    if (in < 0) return 1;
    for (;;) {
        std::size_t old = data.size();
        data.resize(old + chunk);
        ssize_t got = ::read(in, data.data() + old, chunk);
        if (got <= 0) {
            data.resize(old);
            break;
        }
        data.resize(old + static_cast<std::size_t>(got));
    }
    ::close(in);
    if (data.empty()) data.push_back('x');

    std::ifstream manifest(argv[2]);
    std::size_t size;
    std::string path;
    constexpr std::size_t write_chunk = std::size_t{64} << 10;
    while (manifest >> size && manifest.get() && std::getline(manifest, path)) {
        int out = ::open(path.c_str(), O_WRONLY | O_CREAT, 0666);
        if (out < 0) return 1;
        for (std::size_t done = 0; done < size;) {
            std::size_t piece = std::min({write_chunk, size - done, data.size()});
            if (::write(out, data.data() + done % (data.size() - piece + 1), piece) < 0) return 1;
            done += piece;
        }
        if (::ftruncate(out, static_cast<off_t>(size)) != 0 || ::close(out) != 0) return 1;
    }
    return 0;
}
