# Every third-party library the project links, found once and exposed as a target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(SQLite3 REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
# The toolkit's port on Linux, for platform/'s GUI back end: GTK's own
# accessibility, the window class, the web view's own signals (WebKitGTK
# objects are GObjects).
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(GOBJECT REQUIRED IMPORTED_TARGET gobject-2.0)

# wxWidgets in two flavours: the base libraries (no windows) for the shared and
# logic layers, and the GUI libraries for the programs and their windows.
find_package(wxWidgets REQUIRED COMPONENTS base)
add_library(sr_wx_base INTERFACE)
target_include_directories(sr_wx_base SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(sr_wx_base INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(sr_wx_base INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(sr_wx_base INTERFACE ${wxWidgets_LIBRARIES})

unset(wxWidgets_LIBRARIES)
find_package(wxWidgets REQUIRED COMPONENTS webview core base)
add_library(sr_wx_gui INTERFACE)
target_include_directories(sr_wx_gui SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(sr_wx_gui INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(sr_wx_gui INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(sr_wx_gui INTERFACE ${wxWidgets_LIBRARIES})

# msgpack-c's C++ part is header-only; its CMake package drags in Boost, which
# we don't use, so the headers are taken directly.
find_path(MSGPACK_INCLUDE_DIR msgpack.hpp REQUIRED)
add_library(sr_msgpack INTERFACE)
target_include_directories(sr_msgpack SYSTEM INTERFACE ${MSGPACK_INCLUDE_DIR})
target_compile_definitions(sr_msgpack INTERFACE MSGPACK_NO_BOOST MSGPACK_DEFAULT_API_VERSION=3)

# SimpleIni. Debian's package compiles the template's members into its library
# and ships the header without the converter that the default build wants;
# we keep values as UTF-8 bytes (SI_NO_CONVERSION, set where the header is
# included) and link the library for the members.
find_path(SIMPLEINI_INCLUDE_DIR SimpleIni.h REQUIRED)
find_library(SIMPLEINI_LIBRARY simpleini REQUIRED)
add_library(sr_simpleini INTERFACE)
target_include_directories(sr_simpleini SYSTEM INTERFACE ${SIMPLEINI_INCLUDE_DIR})
target_link_libraries(sr_simpleini INTERFACE ${SIMPLEINI_LIBRARY})
