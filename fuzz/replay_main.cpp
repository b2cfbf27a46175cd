// Replays saved inputs through a fuzz target without the fuzzing engine, so
// that any compiler can build it and the test suite can check the seed corpus
// on every run. Arguments are files or folders (every regular file below a
// folder is fed, in name order); the exit code is 0 when all inputs passed,
// and a broken invariant or memory error ends the process as in a fuzzing run.
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The files named by `arg`, sorted so that a failure names the same input on
// every machine. False when `arg` is neither a file nor a folder.
bool CollectInputs(const std::string& arg, std::vector<fs::path>& inputs) {
    std::error_code error;
    if (fs::is_regular_file(arg, error)) {
        inputs.emplace_back(arg);
        return true;
    }
    if (!fs::is_directory(arg, error)) {
        return false;
    }
    std::vector<fs::path> found;
    for (fs::recursive_directory_iterator it(arg, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file(error)) {
            found.push_back(it->path());
        }
    }
    if (error) {
        return false;
    }
    std::sort(found.begin(), found.end());
    inputs.insert(inputs.end(), found.begin(), found.end());
    return true;
}

bool ReadInput(const fs::path& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file or folder>...\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        if (!CollectInputs(argv[i], inputs)) {
            std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
            return 2;
        }
    }
    if (inputs.empty()) {
        // An empty corpus would make the replay pass without testing anything.
        std::fprintf(stderr, "no inputs found\n");
        return 2;
    }
    LLVMFuzzerInitialize(&argc, &argv);
    for (const fs::path& input : inputs) {
        std::vector<std::uint8_t> bytes;
        if (!ReadInput(input, bytes)) {
            std::fprintf(stderr, "%s: can't be read\n", input.c_str());
            return 2;
        }
        std::fprintf(stderr, "replaying %s (%zu bytes)\n", input.c_str(), bytes.size());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::fprintf(stderr, "%zu inputs passed\n", inputs.size());
    return 0;
}
