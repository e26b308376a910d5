# The bundles compile JUCE's VST3 plug-in client from a copy of Debian's module in the build tree
# with our patches applied; the system files are never touched.
#
# Every cmake/juce-patches/*.patch is applied to the copy in file-name order (name them 10-..., 20-...,
# one concern per file), with `patch -p1 --fuzz=0` from the modules folder: their paths read
# a/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp and b/... JUCE ships CRLF line ends; the
# copy's sources are turned to LF first, so a patch is a plain LF diff (make it with
# `diff -u` against an LF copy). A patch that does not apply stops the configure. Only files of
# juce_audio_plugin_client can be patched this way: the rest of JUCE is compiled from the system
# path into kestrova_juce, and a header patched for the wrapper alone would give the bundles two
# definitions of its classes.
find_program(KESTROVA_PATCH_EXECUTABLE patch REQUIRED)

file(GLOB kestrova_juce_patches CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/juce-patches/*.patch)
list(SORT kestrova_juce_patches)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kestrova_juce_patches})

set(kestrova_client_module ${JUCE_MODULES_DIR}/juce_audio_plugin_client)
set(kestrova_patched_modules ${CMAKE_BINARY_DIR}/juce-patched)
set(kestrova_patched_client ${kestrova_patched_modules}/juce_audio_plugin_client)

# The copy is made again only when the module or a patch changed, so that a reconfigure does not
# recompile the four wrappers.
file(GLOB_RECURSE kestrova_client_sources LIST_DIRECTORIES FALSE
    ${kestrova_client_module}/*.cpp ${kestrova_client_module}/*.h ${kestrova_client_module}/*.mm)
list(SORT kestrova_client_sources)
set(kestrova_patch_stamp_text "")
foreach(file IN LISTS kestrova_client_sources kestrova_juce_patches)
    file(SHA256 ${file} hash)
    string(APPEND kestrova_patch_stamp_text "${hash} ${file}\n")
endforeach()

set(kestrova_patch_stamp ${kestrova_patched_modules}/patches.stamp)
set(kestrova_previous_stamp_text "")
if(EXISTS ${kestrova_patch_stamp})
    file(READ ${kestrova_patch_stamp} kestrova_previous_stamp_text)
endif()

if(NOT kestrova_previous_stamp_text STREQUAL kestrova_patch_stamp_text)
    file(REMOVE_RECURSE ${kestrova_patched_client} ${kestrova_patch_stamp})
    file(COPY ${kestrova_client_module} DESTINATION ${kestrova_patched_modules})

    file(GLOB_RECURSE copied_sources LIST_DIRECTORIES FALSE
        ${kestrova_patched_client}/*.cpp ${kestrova_patched_client}/*.h ${kestrova_patched_client}/*.mm)
    foreach(file IN LISTS copied_sources)
        file(READ ${file} text)
        string(REPLACE "\r\n" "\n" text "${text}")
        file(WRITE ${file} "${text}")
    endforeach()

    foreach(patch IN LISTS kestrova_juce_patches)
        execute_process(
            COMMAND ${KESTROVA_PATCH_EXECUTABLE} -p1 --batch --forward --fuzz=0 --no-backup-if-mismatch -i ${patch}
            WORKING_DIRECTORY ${kestrova_patched_modules}
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "JUCE patch ${patch} does not apply to ${kestrova_client_module}:\n${output}")
        endif()
    endforeach()

    file(WRITE ${kestrova_patch_stamp} "${kestrova_patch_stamp_text}")
endif()

set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES
    ${kestrova_patched_client}/juce_audio_plugin_client_VST3.cpp)
# The wrapper also includes its module by its include path; that must find the copy too, or a header
# of the module would come in twice from two folders. kestrova_add_plugin puts this first.
set(KESTROVA_PATCHED_JUCE_MODULES ${kestrova_patched_modules})
