// Writes COUNT generated sources, N.src, into FOLDER, for the differential
// run of a cross build against the native one:
//   cross_sources FOLDER COUNT
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "tests/random_sources.h"
#include "tests/test_files.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    std::mt19937 random(20261224);
    for (int i = 0, count = std::atoi(argv[2]); i < count; ++i)
        write_bytes(folder / (std::to_string(i) + ".src"), random_source(random, i % 2 == 0));
    return 0;
}
