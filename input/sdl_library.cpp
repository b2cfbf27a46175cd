#include "input/sdl_library.h"

#include <dlfcn.h>

namespace Velox {
namespace InputSystem {

const char kSdlLibraryName[] = "libSDL2-2.0.so.0";

namespace {

template <typename Function>
bool Resolve(void* handle, const char* library, const char* name, Function& into,
             std::string& error) {
    // POSIX lets a data pointer from dlsym stand for a function.
    into = reinterpret_cast<Function>(::dlsym(handle, name));
    if (into == nullptr && error.empty()) {
        error = std::string(library) + " has no " + name;
    }
    return into != nullptr;
}

} // namespace

SdlLoad LoadSdlLibrary(const char* name) {
    SdlLoad loaded;
    // RTLD_LOCAL: SDL's symbols stay out of the program's namespace. A
    // process that already holds SDL (a test that links it) gets that copy.
    void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        loaded.error = why != nullptr ? why : std::string(name) + " can't be opened";
        return loaded;
    }
    SdlLibrary& t = loaded.table;
    std::string& e = loaded.error;
    // Every lookup runs; the error names the first one missing.
    bool ok = Resolve(handle, name, "SDL_GetError", t.GetError, e);
    ok &= Resolve(handle, name, "SDL_SetHint", t.SetHint, e);
    ok &= Resolve(handle, name, "SDL_InitSubSystem", t.InitSubSystem, e);
    ok &= Resolve(handle, name, "SDL_QuitSubSystem", t.QuitSubSystem, e);
    ok &= Resolve(handle, name, "SDL_JoystickEventState", t.JoystickEventState, e);
    ok &= Resolve(handle, name, "SDL_JoystickUpdate", t.JoystickUpdate, e);
    ok &= Resolve(handle, name, "SDL_NumJoysticks", t.NumJoysticks, e);
    ok &=
        Resolve(handle, name, "SDL_JoystickGetDeviceInstanceID", t.JoystickGetDeviceInstanceID, e);
    ok &= Resolve(handle, name, "SDL_JoystickOpen", t.JoystickOpen, e);
    ok &= Resolve(handle, name, "SDL_JoystickClose", t.JoystickClose, e);
    ok &= Resolve(handle, name, "SDL_JoystickInstanceID", t.JoystickInstanceID, e);
    ok &= Resolve(handle, name, "SDL_JoystickGetAttached", t.JoystickGetAttached, e);
    ok &= Resolve(handle, name, "SDL_JoystickNumAxes", t.JoystickNumAxes, e);
    ok &= Resolve(handle, name, "SDL_JoystickNumButtons", t.JoystickNumButtons, e);
    ok &= Resolve(handle, name, "SDL_JoystickNumHats", t.JoystickNumHats, e);
    ok &= Resolve(handle, name, "SDL_JoystickGetAxis", t.JoystickGetAxis, e);
    ok &= Resolve(handle, name, "SDL_JoystickGetHat", t.JoystickGetHat, e);
    ok &= Resolve(handle, name, "SDL_JoystickGetButton", t.JoystickGetButton, e);
    loaded.ok = ok;
    if (!ok) {
        loaded.table = {};
        ::dlclose(handle);
    }
    return loaded;
}

const SdlLoad& ProgramSdl() {
    // Never destroyed: pads held by objects that end at exit close their
    // joysticks through it, whatever the order of the statics' ends.
    static const SdlLoad* const loaded = new SdlLoad(LoadSdlLibrary(kSdlLibraryName));
    return *loaded;
}

} // namespace InputSystem
} // namespace Velox
