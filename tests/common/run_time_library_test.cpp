// libcurl and libcrypto are opened at run time: a missing library, or one that
// isn't the one expected, leaves their features failing with a reason, never
// a crash.
#include "common/crypt/crypto_library.h"
#include "common/http/curl_library.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// What a loader made of one library: whether it took it, its reason, and
// whether the table's last function is set.
struct Outcome {
    bool ok;
    std::string error;
    bool lastFunctionSet;
};

Outcome LoadCurl(const char* name) {
    const sr::http::CurlLoad loaded = sr::http::LoadCurlLibrary(name);
    return {loaded.ok, loaded.error, loaded.table.slist_free_all != nullptr};
}

Outcome LoadCrypto(const char* name) {
    const sr::CryptoLoad loaded = sr::LoadCryptoLibrary(name);
    return {loaded.ok, loaded.error, loaded.table.thread_stop != nullptr};
}

} // namespace

TEST(RunTimeLibrary, LoadsOnlyTheWholeLibrary) {
    struct Case {
        const char* name;
        std::function<Outcome(const char*)> load;
        const char* library;
        bool ok;
        const char* errorNames; // a part of the error text
    };
    const Case cases[] = {
        {"libcurl", LoadCurl, sr::http::kCurlLibraryName, true, ""},
        {"no libcurl", LoadCurl, "libcurl-absent-for-this-test.so.4", false,
         "libcurl-absent-for-this-test.so.4"},
        {"not libcurl", LoadCurl, "libm.so.6", false, "has no curl_global_init"},
        {"libcrypto", LoadCrypto, sr::kCryptoLibraryName, true, ""},
        {"no libcrypto", LoadCrypto, "libcrypto-absent-for-this-test.so.3", false,
         "libcrypto-absent-for-this-test.so.3"},
        {"not libcrypto", LoadCrypto, "libm.so.6", false, "has no EVP_md5"},
    };
    for (const Case& c : cases) {
        const Outcome loaded = c.load(c.library);
        EXPECT_EQ(loaded.ok, c.ok) << c.name << ": " << loaded.error;
        EXPECT_NE(loaded.error.find(c.errorNames), std::string::npos)
            << c.name << ": " << loaded.error;
        EXPECT_EQ(loaded.lastFunctionSet, c.ok)
            << c.name << ": a failed load hands out no function";
    }
}
