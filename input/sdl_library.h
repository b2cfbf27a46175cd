// SDL2, opened the first time game pads are looked for rather than when the
// program starts: most runs never open the settings window, and the library
// costs start-up time and memory. The few functions the pads use are looked
// up once into a table; SDL's headers give their types only.
//
// Only the GUI thread uses the pads, so the table needs no lock; it lives
// until the program ends (the library is never closed, since SDL keeps
// threads and atexit state of its own).
#pragma once

#include "platform/shared_library.h"

#include <SDL.h>

namespace Velox {
namespace InputSystem {

struct SdlLibrary {
    decltype(&SDL_GetError) GetError;
    decltype(&SDL_SetHint) SetHint;
    decltype(&SDL_InitSubSystem) InitSubSystem;
    decltype(&SDL_QuitSubSystem) QuitSubSystem;
    decltype(&SDL_JoystickEventState) JoystickEventState;
    decltype(&SDL_JoystickUpdate) JoystickUpdate;
    decltype(&SDL_NumJoysticks) NumJoysticks;
    decltype(&SDL_JoystickGetDeviceInstanceID) JoystickGetDeviceInstanceID;
    decltype(&SDL_JoystickOpen) JoystickOpen;
    decltype(&SDL_JoystickClose) JoystickClose;
    decltype(&SDL_JoystickInstanceID) JoystickInstanceID;
    decltype(&SDL_JoystickGetAttached) JoystickGetAttached;
    decltype(&SDL_JoystickNumAxes) JoystickNumAxes;
    decltype(&SDL_JoystickNumButtons) JoystickNumButtons;
    decltype(&SDL_JoystickNumHats) JoystickNumHats;
    decltype(&SDL_JoystickGetAxis) JoystickGetAxis;
    decltype(&SDL_JoystickGetHat) JoystickGetHat;
    decltype(&SDL_JoystickGetButton) JoystickGetButton;
};

// The shared object opened: SDL2's run-time name, present wherever the
// library is installed (no development package needed).
extern const char kSdlLibraryName[];

// One attempt to open `name` and look the functions up.
using SdlLoad = platform::SharedLibraryLoad<SdlLibrary>;
SdlLoad LoadSdlLibrary(const char* name);

// The program's load of kSdlLibraryName, made on the first call and kept
// (a failure too: the library isn't looked for again).
const SdlLoad& ProgramSdl();

} // namespace InputSystem
} // namespace Velox
