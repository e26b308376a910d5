# The bundles compile JUCE's VST3 plug-in client, and kestrova_juce compiles JUCE's core, from copies
# of Debian's modules in the build tree with our patches applied; the system files are never
# touched.
#
# Every cmake/juce-patches/*.patch is applied to the copies in file-name order (name them 10-...,
# 20-..., one concern per file), with `patch -p1 --fuzz=0` from the modules folder: their paths
# read a/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp and b/... JUCE ships CRLF line ends;
# the copies' sources are turned to LF first, so a patch is a plain LF diff (make it with
# `diff -u` against an LF copy). A patch that does not apply stops the configure. Only these two
# modules are copied. Of juce_core, patch only source files that its juce_core.cpp includes (the
# native implementations): every target gets them through kestrova_juce alone, while everything
# else includes juce_core's headers from the system path, so a patched header would give the
# targets two definitions of its classes. The rest of JUCE is compiled from the system path.
find_program(KESTROVA_PATCH_EXECUTABLE patch REQUIRED)

file(GLOB kestrova_juce_patches CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/juce-patches/*.patch)
list(SORT kestrova_juce_patches)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kestrova_juce_patches})

set(kestrova_copied_modules juce_audio_plugin_client juce_core)
set(kestrova_patched_modules ${CMAKE_BINARY_DIR}/juce-patched)
set(kestrova_patched_client ${kestrova_patched_modules}/juce_audio_plugin_client)

# The copies are made again only when a module or a patch changed, so that a reconfigure does not
# recompile the four wrappers and JUCE's core.
set(kestrova_module_sources "")
foreach(module IN LISTS kestrova_copied_modules)
    file(GLOB_RECURSE sources LIST_DIRECTORIES FALSE
        ${JUCE_MODULES_DIR}/${module}/*.cpp ${JUCE_MODULES_DIR}/${module}/*.h ${JUCE_MODULES_DIR}/${module}/*.mm)
    list(APPEND kestrova_module_sources ${sources})
endforeach()
list(SORT kestrova_module_sources)
set(kestrova_patch_stamp_text "")
foreach(file IN LISTS kestrova_module_sources kestrova_juce_patches)
    file(SHA256 ${file} hash)
    string(APPEND kestrova_patch_stamp_text "${hash} ${file}\n")
endforeach()

set(kestrova_patch_stamp ${kestrova_patched_modules}/patches.stamp)
set(kestrova_previous_stamp_text "")
if(EXISTS ${kestrova_patch_stamp})
    file(READ ${kestrova_patch_stamp} kestrova_previous_stamp_text)
endif()

if(NOT kestrova_previous_stamp_text STREQUAL kestrova_patch_stamp_text)
    file(REMOVE ${kestrova_patch_stamp})

    foreach(module IN LISTS kestrova_copied_modules)
        set(copy ${kestrova_patched_modules}/${module})
        file(REMOVE_RECURSE ${copy})
        file(COPY ${JUCE_MODULES_DIR}/${module} DESTINATION ${kestrova_patched_modules})

        file(GLOB_RECURSE copied_sources LIST_DIRECTORIES FALSE ${copy}/*.cpp ${copy}/*.h ${copy}/*.mm)
        foreach(file IN LISTS copied_sources)
            file(READ ${file} text)
            string(REPLACE "\r\n" "\n" text "${text}")
            file(WRITE ${file} "${text}")
        endforeach()
    endforeach()

    foreach(patch IN LISTS kestrova_juce_patches)
        execute_process(
            COMMAND ${KESTROVA_PATCH_EXECUTABLE} -p1 --batch --forward --fuzz=0 --no-backup-if-mismatch -i ${patch}
            WORKING_DIRECTORY ${kestrova_patched_modules}
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "JUCE patch ${patch} does not apply to the copies of ${JUCE_MODULES_DIR}:\n${output}")
        endif()
    endforeach()

    file(WRITE ${kestrova_patch_stamp} "${kestrova_patch_stamp_text}")
endif()

set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES
    ${kestrova_patched_client}/juce_audio_plugin_client_VST3.cpp)
# kestrova_juce is the one target that compiles juce_core's sources.
get_target_property(kestrova_core_sources juce_core INTERFACE_SOURCES)
list(TRANSFORM kestrova_core_sources REPLACE "^${JUCE_MODULES_DIR}/juce_core/" "${kestrova_patched_modules}/juce_core/")
set_property(TARGET juce_core PROPERTY INTERFACE_SOURCES ${kestrova_core_sources})
# The wrapper also includes its module by its include path; that must find the copy too, or a header
# of the module would come in twice from two folders. kestrova_add_plugin puts this first.
set(KESTROVA_PATCHED_JUCE_MODULES ${kestrova_patched_modules})
