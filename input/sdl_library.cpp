/*
 * Opens SDL2 as a shared library at run time and resolves the joystick functions the pads call
 * into an SdlLibrary table. ProgramSdl makes this load once and returns the same result, success
 * or failure, on every later call.
 */
#include "input/sdl_library.h"

#include "platform/shared_library.h"

namespace Velox {
namespace InputSystem {

const char kSdlLibraryName[] = "libSDL2-2.0.so.0";

SdlLoad LoadSdlLibrary(const char* name) {
    // Every lookup is tried even after one fails, because `&=` does not stop early; the result is
    // true only if every name resolved.
    return platform::LoadSharedLibrary<SdlLibrary>(name, [](SdlLibrary& t, const auto& resolve) {
        bool ok = resolve("SDL_GetError", t.GetError);
        ok &= resolve("SDL_SetHint", t.SetHint);
        ok &= resolve("SDL_InitSubSystem", t.InitSubSystem);
        ok &= resolve("SDL_QuitSubSystem", t.QuitSubSystem);
        ok &= resolve("SDL_JoystickEventState", t.JoystickEventState);
        ok &= resolve("SDL_JoystickUpdate", t.JoystickUpdate);
        ok &= resolve("SDL_NumJoysticks", t.NumJoysticks);
        ok &= resolve("SDL_JoystickGetDeviceInstanceID", t.JoystickGetDeviceInstanceID);
        ok &= resolve("SDL_JoystickOpen", t.JoystickOpen);
        ok &= resolve("SDL_JoystickClose", t.JoystickClose);
        ok &= resolve("SDL_JoystickInstanceID", t.JoystickInstanceID);
        ok &= resolve("SDL_JoystickGetAttached", t.JoystickGetAttached);
        ok &= resolve("SDL_JoystickNumAxes", t.JoystickNumAxes);
        ok &= resolve("SDL_JoystickNumButtons", t.JoystickNumButtons);
        ok &= resolve("SDL_JoystickNumHats", t.JoystickNumHats);
        ok &= resolve("SDL_JoystickGetAxis", t.JoystickGetAxis);
        ok &= resolve("SDL_JoystickGetHat", t.JoystickGetHat);
        ok &= resolve("SDL_JoystickGetButton", t.JoystickGetButton);
        return ok;
    });
}

// A function-local static is initialised once, on the first call, so the library is opened at most
// once.
const SdlLoad& ProgramSdl() {
    // Never destroyed: pads held by objects that end at exit close their
    // joysticks through it, whatever the order of the statics' ends.
    static const SdlLoad* const loaded = new SdlLoad(LoadSdlLibrary(kSdlLibraryName));
    return *loaded;
}

} // namespace InputSystem
} // namespace Velox
