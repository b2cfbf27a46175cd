#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <wx/init.h>
#include <wx/log.h>

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // The code-page conversions need the toolkit's base library; it stays up
    // for the whole run.
    static wxInitializer toolkit;
    if (!toolkit.IsOk()) {
        std::fprintf(stderr, "the toolkit's base library did not initialise\n");
        std::abort();
    }
    // The parsers log every rejected input at status level; millions of lines
    // would only slow the run down.
    wxLog::EnableLogging(false);
    return 0;
}

namespace sr_fuzz {

void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

std::string Bytes(const std::uint8_t* data, std::size_t size) {
    return size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
}

} // namespace sr_fuzz
