# The Debian package of the static binary, made by `cpack` in the build folder: the binary and its manual
# page under /usr, and no dependency. SOURCE_DATE_EPOCH in the environment fixes every time in it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zolva-generate)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT "The zolva-generate developers")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "typed client generator for Django and FastAPI backends")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "zolva-generate reads the Zolva IR that a Django or FastAPI backend exports
(a KDL 2.0 document of its types, functions, context groups and realtime
channels) and writes typed clients for it: a TypeScript layer with React, Vue
and Svelte adapters and channel hooks, a pydantic-based Python client and a
serde-based Rust crate. Its --check option tells CI whether the committed
clients are current.
.
The binary is linked statically and needs no other package.")
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
else()
    message(FATAL_ERROR "no Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}")
endif()
include(CPack)
