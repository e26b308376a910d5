# Our symbols stay inside each bundle: no STB_GNU_UNIQUE objects that the loader would share
# between two of our plug-ins in one host process. (Windows DLLs never share them.)
if(NOT WIN32)
    add_compile_options(-fno-gnu-unique)
else()
    # M_PI and its kin, which glibc's headers give C++ anyway.
    add_compile_definitions(_USE_MATH_DEFINES)
endif()

# Warnings and sanitizers for our own targets (never for JUCE's sources).
add_library(kestrova_warnings INTERFACE)
target_compile_options(kestrova_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)

if(KESTROVA_SANITIZER STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(KESTROVA_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT KESTROVA_SANITIZER STREQUAL "")
    message(FATAL_ERROR "KESTROVA_SANITIZER must be address, thread or empty")
endif()

# A Windows test runs in the Wine prefix inside the build tree: its user folders are that prefix's,
# so it needs no private HOME (which is made the POSIX way).
if(WIN32)
    set(kestrova_private_home_library)
else()
    set(kestrova_private_home_library kestrova_private_home)
endif()

# One gtest executable with a private HOME of its own (see kestrova_add_test).
function(_kestrova_test_executable name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-home)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main ${kestrova_private_home_library}
                                          kestrova_warnings)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# kestrova_add_test(name SOURCES ... LIBS ...): one gtest executable, each test registered with CTest.
function(kestrova_add_test name)
    _kestrova_test_executable(${name} ${ARGN})
    # Every test process points HOME at a folder of its own before main (kestrova_private_home),
    # so that nothing a test starts (the real bundles' update check among them) meets another
    # process's files or the developer's home. The shared folder below only stands in should that
    # folder fail to be made.
    # Nor a display: with DISPLAY empty, JUCE in our host and in the bundles it loads opens ":0",
    # whatever another run has there, and waits for that server to answer however busy it is. A
    # name that is no display name ends the attempt before any connection.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300 ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/test-home" ENVIRONMENT_MODIFICATION "DISPLAY=set:none")
endfunction()

# kestrova_add_gui_test(name SOURCES ... LIBS ...): a gtest executable whose tests open real
# windows. It runs as one CTest test on a private virtual display with a window manager
# (scripts/with-display.sh), so it needs no display of the developer's and never meets another run.
# A Windows build runs it under Wine on that display, in a prefix of its own that one such test
# at a time uses (the tests' other prefix is headless).
function(kestrova_add_gui_test name)
    _kestrova_test_executable(${name} ${ARGN})
    if(TARGET kestrova_x_errors_ignored)
        target_link_libraries(${name} PRIVATE kestrova_x_errors_ignored)
    endif()
    if(WIN32)
        add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-display.sh
            ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh --display ${CMAKE_BINARY_DIR}/wine-display $<TARGET_FILE:${name}>)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wine-display)
    else()
        add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-display.sh $<TARGET_FILE:${name}>)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS gui
        ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/test-home")
endfunction()
