// Libraries opened at run time, the first time a feature needs them, instead
// of being linked: what a start never uses then costs it neither loading time
// nor memory. Each holder of such a library keeps it open until the program
// ends, and looks its functions up once into a table of its own.
#pragma once

#include <string>

namespace platform {

// Opens the shared object `name` (its run-time name, e.g. "libfoo.so.1"),
// resolving everything now and keeping its symbols out of the program's
// namespace. A process that already holds the library gets that copy.
// nullptr, with `error` saying why, when it can't be opened.
void* OpenSharedLibrary(const char* name, std::string& error);

// The function `symbol` of an open library; nullptr when it has none.
void* FindSharedFunction(void* library, const char* symbol);

void CloseSharedLibrary(void* library);

// Looks `symbol` up into `into`. False when it is missing, and then, unless
// `error` already names an earlier miss, `error` names this one; so a table
// filled by a run of these names its first missing function.
template <typename Function>
bool ResolveSharedFunction(void* library, const char* libraryName, const char* symbol,
                           Function& into, std::string& error) {
    // POSIX lets a data pointer from the loader stand for a function.
    into = reinterpret_cast<Function>(FindSharedFunction(library, symbol));
    if (into == nullptr && error.empty()) {
        error = std::string(libraryName) + " has no " + symbol;
    }
    return into != nullptr;
}

// A library's table of functions as one attempt to open it left it: `ok`
// false, with `error` saying why, when the library can't be opened or lacks
// one of the functions (and then every entry of the table is null).
template <typename Table> struct SharedLibraryLoad {
    Table table{};
    bool ok = false;
    std::string error;
};

// Opens `name` and fills its table: `resolveAll(table, resolve)` calls
// `resolve(symbol, table.entry)` for each entry, every one of them (so the
// error names the first missing), and answers whether all were found. A
// library that fails is closed again.
template <typename Table, typename ResolveAll>
SharedLibraryLoad<Table> LoadSharedLibrary(const char* name, ResolveAll resolveAll) {
    SharedLibraryLoad<Table> loaded;
    void* library = OpenSharedLibrary(name, loaded.error);
    if (library == nullptr) {
        return loaded;
    }
    const auto resolve = [&](const char* symbol, auto& into) {
        return ResolveSharedFunction(library, name, symbol, into, loaded.error);
    };
    loaded.ok = resolveAll(loaded.table, resolve);
    if (!loaded.ok) {
        loaded.table = {};
        CloseSharedLibrary(library);
    }
    return loaded;
}

} // namespace platform
