// SDL is opened at run time: a missing library, or one that isn't SDL, leaves
// the program without pads but with a reason to log, never with a crash.
#include "input/sdl_game_pad_manager.h"
#include "input/sdl_library.h"

#include <gtest/gtest.h>

using namespace Velox::InputSystem;

namespace {

const SdlLoad& MissingSdl() {
    static const SdlLoad missing = LoadSdlLibrary("libSDL2-absent-for-this-test.so.0");
    return missing;
}

} // namespace

TEST(SdlLibrary, LoadsOnlyAWholeSdl) {
    struct Case {
        const char* name;
        const char* library;
        bool ok;
        const char* errorNames; // a part of the error text
    };
    const Case cases[] = {
        {"the run-time library", kSdlLibraryName, true, ""},
        {"no such library", "libSDL2-absent-for-this-test.so.0", false,
         "libSDL2-absent-for-this-test.so.0"},
        {"a library without SDL's functions", "libm.so.6", false, "has no SDL_GetError"},
    };
    for (const Case& c : cases) {
        const SdlLoad loaded = LoadSdlLibrary(c.library);
        EXPECT_EQ(loaded.ok, c.ok) << c.name << ": " << loaded.error;
        EXPECT_NE(loaded.error.find(c.errorNames), std::string::npos)
            << c.name << ": " << loaded.error;
        EXPECT_EQ(loaded.table.JoystickGetButton != nullptr, c.ok)
            << c.name << ": a failed load hands out no function";
    }
}

TEST(SdlLibrary, WithoutSdlThePadsAreNullPadsAndTheReasonIsKept) {
    VxSdlGamePadManager manager(&MissingSdl);
    EXPECT_EQ(manager.Error(), "") << "nothing looked for yet";
    EXPECT_FALSE(manager.Enumerate());
    EXPECT_NE(manager.Error().find("libSDL2-absent-for-this-test.so.0"), std::string::npos)
        << manager.Error();
    EXPECT_EQ(manager.GetCount(), 0);
    const auto pad = manager.GetPad(0);
    ASSERT_TRUE(pad);
    EXPECT_TRUE(pad->IsNull());
    EXPECT_FALSE(manager.Refresh()) << "no polling without SDL";
    EXPECT_FALSE(manager.Enumerate()) << "asked again at the next opening, still absent";
}
