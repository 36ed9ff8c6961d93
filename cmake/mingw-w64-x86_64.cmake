# Cross build for 64-bit Windows with mingw-w64 (POSIX threads flavour, so
# std::thread and std::mutex work). Tests run under Wine through the emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QELCONV_TRIPLET x86_64-w64-mingw32)

foreach(tool IN ITEMS gcc-posix g++-posix)
    find_program(QELCONV_${tool} ${QELCONV_TRIPLET}-${tool})
    if(NOT QELCONV_${tool})
        message(FATAL_ERROR "${QELCONV_TRIPLET}-${tool} not found: run scripts/setup "
                            "(Debian package g++-mingw-w64-x86-64-posix)")
    endif()
endforeach()
find_program(QELCONV_WINDRES ${QELCONV_TRIPLET}-windres)
if(NOT QELCONV_WINDRES)
    message(FATAL_ERROR "${QELCONV_TRIPLET}-windres not found: run scripts/setup (binutils-mingw-w64)")
endif()

set(CMAKE_C_COMPILER ${QELCONV_gcc-posix})
set(CMAKE_CXX_COMPILER ${QELCONV_g++-posix})
set(CMAKE_RC_COMPILER ${QELCONV_WINDRES})

set(CMAKE_FIND_ROOT_PATH /usr/${QELCONV_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Wine with the project's own prefix and code page 932 (see scripts/wine).
get_filename_component(QELCONV_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QELCONV_SOURCE_ROOT}/scripts/wine)
