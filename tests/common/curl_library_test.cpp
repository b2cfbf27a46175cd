// libcurl is opened at run time: a missing library, or one that isn't libcurl,
// leaves secure requests failing with a reason, never a crash.
#include "common/http/curl_library.h"

#include <gtest/gtest.h>

using sr::http::CurlLoad;
using sr::http::LoadCurlLibrary;

TEST(CurlLibrary, LoadsOnlyAWholeLibcurl) {
    struct Case {
        const char* name;
        const char* library;
        bool ok;
        const char* errorNames; // a part of the error text
    };
    const Case cases[] = {
        {"the run-time library", sr::http::kCurlLibraryName, true, ""},
        {"no such library", "libcurl-absent-for-this-test.so.4", false,
         "libcurl-absent-for-this-test.so.4"},
        {"a library without libcurl's functions", "libm.so.6", false, "has no curl_global_init"},
    };
    for (const Case& c : cases) {
        const CurlLoad loaded = LoadCurlLibrary(c.library);
        EXPECT_EQ(loaded.ok, c.ok) << c.name << ": " << loaded.error;
        EXPECT_NE(loaded.error.find(c.errorNames), std::string::npos)
            << c.name << ": " << loaded.error;
        EXPECT_EQ(loaded.table.slist_free_all != nullptr, c.ok)
            << c.name << ": a failed load hands out no function";
    }
}
