# ICU's data cut to the items the code reads, made while building from the data Debian packages for the
# target CPU, and linked in place of the whole libicudata.a (30 MB). Character properties and case mapping
# are compiled into libicuuc itself; NFKC normalisation (emit/casing.cpp) is the one item read from data.
set(ZOLVA_ICU_DATA_ITEMS nfkc.nrm)

find_package(ICU REQUIRED COMPONENTS uc data)
if(NOT ICU_ICUPKG_EXECUTABLE OR NOT ICU_GENCCODE_EXECUTABLE)
    message(FATAL_ERROR "cutting ICU's data needs icupkg and genccode, from Debian's icu-devtools")
endif()
if(NOT CMAKE_CXX_BYTE_ORDER STREQUAL "LITTLE_ENDIAN")
    message(FATAL_ERROR "the reduced ICU data is made for little-endian CPUs only")
endif()

string(REGEX MATCH "^[0-9]+" icu_major "${ICU_VERSION}")
set(icu_package icudt${icu_major}l)
set(icu_work ${CMAKE_BINARY_DIR}/icu_data)
set(icu_object ${icu_work}/reduced/${icu_package}_dat.o)
list(JOIN ZOLVA_ICU_DATA_ITEMS "\n" icu_items)
file(CONFIGURE OUTPUT ${icu_work}/items.txt CONTENT "${icu_items}\n")

# Debian's libicudata.a holds one object whose read-only section is ICU's whole data package; icupkg takes
# the items out of it and makes a package of them alone, and genccode writes that package as an object for
# the same CPU as Debian's. That object says nothing of the stack, which would make the linker give the
# binary an executable stack: an empty .note.GNU-stack section says it needs none.
add_custom_command(
    OUTPUT ${icu_object}
    COMMAND ${CMAKE_COMMAND} -E rm -rf items reduced
    COMMAND ${CMAKE_COMMAND} -E make_directory items reduced
    COMMAND ${CMAKE_AR} x ${ICU_DATA_LIBRARY} ${icu_package}_dat.o
    COMMAND ${CMAKE_OBJCOPY} -O binary --only-section=.rodata ${icu_package}_dat.o ${icu_package}.dat
    COMMAND ${ICU_ICUPKG_EXECUTABLE} -x items.txt -d items ${icu_package}.dat
    COMMAND ${ICU_ICUPKG_EXECUTABLE} -s items -a items.txt new reduced/${icu_package}.dat
    COMMAND ${ICU_GENCCODE_EXECUTABLE} -q -o -m ${icu_package}_dat.o -e icudt${icu_major} -d reduced
            reduced/${icu_package}.dat
    COMMAND ${CMAKE_OBJCOPY} --add-section .note.GNU-stack=/dev/null
            --set-section-flags .note.GNU-stack=contents,readonly reduced/${icu_package}_dat.o
    DEPENDS ${ICU_DATA_LIBRARY} ${icu_work}/items.txt
    WORKING_DIRECTORY ${icu_work}
    COMMENT "Cutting ICU's data to ${ZOLVA_ICU_DATA_ITEMS}"
    VERBATIM)
add_library(zolva_icu_data STATIC ${icu_object})
set_target_properties(zolva_icu_data PROPERTIES LINKER_LANGUAGE CXX)
set_property(TARGET ICU::uc APPEND PROPERTY INTERFACE_LINK_LIBRARIES zolva_icu_data)
