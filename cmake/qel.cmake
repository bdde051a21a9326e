# Helpers shared by the folders' CMake files.

# qel_library(NAME folder SOURCES ... DEPS ...): one static library per folder.
function(qel_library name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${A_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    if(A_DEPS)
        target_link_libraries(${name} PUBLIC ${A_DEPS})
    endif()
endfunction()

# qel_gtest(NAME LABEL SOURCES ... DEPS ...): a GoogleTest program whose
# tests are registered with ctest under the folder's label.
function(qel_gtest name label)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
    find_package(GTest REQUIRED)
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    include(GoogleTest)
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES LABELS ${label}
        DISCOVERY_TIMEOUT 60)
endfunction()

# qel_fuzzer(NAME LABEL SOURCES ... DEPS ...): a libFuzzer target.  Without
# QEL_FUZZ it links a small driver that runs every file of the saved corpus
# fuzz/corpus/NAME, which ctest runs as a regression test.
function(qel_fuzzer name label)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_DEPS})
    if(QEL_FUZZ)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    else()
        target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/corpus_driver.cpp)
    endif()
    set(corpus ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
    if(QEL_FUZZ)
        add_test(NAME ${name}.corpus COMMAND ${name} -runs=0 ${corpus})
    else()
        add_test(NAME ${name}.corpus COMMAND ${name} ${corpus})
    endif()
    set_tests_properties(${name}.corpus PROPERTIES LABELS "${label};fuzz")
endfunction()

# qel_add_folders(top): adds top/<folder> for each library folder that has a
# CMakeLists.txt there (tests/script, fuzz/data, ...).
macro(qel_add_folders top)
    foreach(folder ${QEL_FOLDERS})
        if(EXISTS ${CMAKE_SOURCE_DIR}/${top}/${folder}/CMakeLists.txt)
            add_subdirectory(${top}/${folder})
        endif()
    endforeach()
endmacro()

# qel_folder_library(NAME DEPS ...): the static library of a folder made of
# every .cpp file in it.  A folder with no sources yet gives an interface
# library, so the folders above can already name it.
function(qel_folder_library name)
    cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(sources)
        qel_library(${name} SOURCES ${sources} DEPS ${A_DEPS})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${A_DEPS})
    endif()
endfunction()

# qel_folder_tests(FOLDER DEPS ...): one GoogleTest program of every
# *_test.cpp file in the current folder, labelled with the library folder's
# name; nothing while the folder has no tests.
function(qel_folder_tests folder)
    cmake_parse_arguments(A "" "" "DEPS;EXTRA" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    if(tests)
        qel_gtest(${folder}_tests ${folder} SOURCES ${tests} ${A_EXTRA} DEPS ${A_DEPS})
    endif()
endfunction()

# qel_folder_fuzzers(FOLDER DEPS ...): a fuzz target for every *_fuzz.cpp
# file in the current folder, named after the file.
function(qel_folder_fuzzers folder)
    cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
    file(GLOB targets CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fuzz.cpp)
    foreach(source ${targets})
        get_filename_component(target ${source} NAME_WE)
        qel_fuzzer(${target} ${folder} SOURCES ${source} DEPS ${A_DEPS})
    endforeach()
endfunction()
