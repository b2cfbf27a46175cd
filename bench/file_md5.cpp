// bench-file-md5 FILE: prints "MD5 SECONDS" for CalcFileMD5 of FILE.
#include "common/crypt/crypt.h"

#include <chrono>
#include <cstdio>
#include <wx/init.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    wxInitializer toolkit;
    const auto start = std::chrono::steady_clock::now();
    wxString digest;
    // When the toolkit failed to start, CalcFileMD5 is never called; either failure exits with
    // status 1 and prints nothing on standard output.
    if (!toolkit.IsOk() || !CalcFileMD5(argv[1], digest)) {
        return 1;
    }
    // duration<double> counts seconds, so a 1.5 s hash prints as "1.500".
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%s %.3f\n", digest.utf8_str().data(), took.count());
    return 0;
}
