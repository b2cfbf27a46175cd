/*
 * Thin wrappers over dlopen, dlsym and dlclose. Symbols are bound when the library is opened
 * (RTLD_NOW) and kept out of the global namespace (RTLD_LOCAL).
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace platform {

void* OpenSharedLibrary(const char* name, std::string& error) {
    void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        // dlerror's text when it has one, otherwise a generic reason.
        error = why != nullptr ? why : std::string(name) + " can't be opened";
    }
    return library;
}

void* FindSharedFunction(void* library, const char* symbol) {
    return ::dlsym(library, symbol);
}

void CloseSharedLibrary(void* library) {
    ::dlclose(library);
}

} // namespace platform
