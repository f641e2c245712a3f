# The release binary that every package carries: linked statically (no shared library, not even the C
# library), stripped, with ICU's data cut to what the code reads, and reproducible: the same commit built in
# any folder gives the same bytes.

# Optimised as the developer build that the tests run (-O2); GCC 12 also warns falsely at -O3 about
# libstdc++'s string concatenation (-Wrestrict), which fails a build with warnings as errors.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

# Static archives only: ICU's libicuuc.a instead of libicuuc.so.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# Debian ships toml++ as a shared library only; its headers hold the whole implementation as well.
find_path(TOMLPLUSPLUS_INCLUDE_DIR toml++/toml.h REQUIRED)
add_library(tomlplusplus::tomlplusplus INTERFACE IMPORTED)
target_include_directories(tomlplusplus::tomlplusplus INTERFACE ${TOMLPLUSPLUS_INCLUDE_DIR})
target_compile_definitions(tomlplusplus::tomlplusplus INTERFACE TOML_HEADER_ONLY=1)

# Unused functions and data are dropped at the link, and no path of the source or build folder reaches an
# object file. Nothing would read a build id, since no debug information is kept: none is written.
add_compile_options(-ffunction-sections -fdata-sections "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=."
                    "-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
add_link_options(-static -s -Wl,--gc-sections -Wl,--build-id=none)

include(${CMAKE_CURRENT_LIST_DIR}/icu_data.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/deb_package.cmake)
