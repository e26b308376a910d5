# The bundles' artwork is drawn at build time by tools/artwork (kestrova_artwork) and embedded with
# JUCE's binary-data tool. The file names come from the generator's own plan: a small program on
# the same plain header lists them at configure time.

set(KESTROVA_FONT_FILE ${PROJECT_SOURCE_DIR}/resources/fonts/MontserratRegular.ttf)

set(_kestrova_plan_headers
    ${PROJECT_SOURCE_DIR}/tools/artwork/ArtworkPlan.h
    ${PROJECT_SOURCE_DIR}/tools/artwork/ListResources.cpp
    ${PROJECT_SOURCE_DIR}/common/layout/ComponentPlace.h
    ${PROJECT_SOURCE_DIR}/receiver_edition/EditorLayout.h
    ${PROJECT_SOURCE_DIR}/send_edition/EditorLayout.h
    ${PROJECT_SOURCE_DIR}/receiver/EditorLayout.h
    ${PROJECT_SOURCE_DIR}/send/EditorLayout.h)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_kestrova_plan_headers})

try_run(_kestrova_plan_ran _kestrova_plan_compiled
    ${CMAKE_BINARY_DIR}/artwork-plan
    ${PROJECT_SOURCE_DIR}/tools/artwork/ListResources.cpp
    CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${PROJECT_SOURCE_DIR}"
    CXX_STANDARD 20
    CXX_STANDARD_REQUIRED ON
    COMPILE_OUTPUT_VARIABLE _kestrova_plan_compile_output
    RUN_OUTPUT_VARIABLE _kestrova_plan_output)
if(NOT _kestrova_plan_compiled OR NOT _kestrova_plan_ran EQUAL 0)
    message(FATAL_ERROR "Cannot list the artwork plan:\n${_kestrova_plan_compile_output}")
endif()

string(REPLACE "\n" ";" _kestrova_plan_lines "${_kestrova_plan_output}")
foreach(line IN LISTS _kestrova_plan_lines)
    if(line MATCHES "^([a-z_]+) (.+)$")
        set_property(GLOBAL APPEND PROPERTY kestrova_artwork_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    endif()
endforeach()

# kestrova_add_artwork(BUNDLE TARGET name NAMESPACE ns HEADER_NAME header)
# Draws the bundle's pictures into the build tree and makes a static library that embeds them and
# the typeface; the generated header declares getNamedResource and namedResourceList in ns.
# (JUCE's juce_add_binary_data wants its files to exist at configure time and does not rebuild when
# they change, so this runs the same juceaide step with the dependencies a generated input needs.)
function(kestrova_add_artwork bundle)
    cmake_parse_arguments(ARG "" "TARGET;NAMESPACE;HEADER_NAME" "" ${ARGN})
    get_property(files GLOBAL PROPERTY kestrova_artwork_${bundle})
    if(NOT files)
        message(FATAL_ERROR "No artwork planned for ${bundle}")
    endif()

    set(picture_dir ${CMAKE_BINARY_DIR}/artwork/${bundle})
    set(sheet ${CMAKE_BINARY_DIR}/artwork/${bundle}-contact-sheet.png)
    set(preview ${CMAKE_BINARY_DIR}/artwork/${bundle}-preview.png)
    list(TRANSFORM files PREPEND ${picture_dir}/ OUTPUT_VARIABLE pictures)
    add_custom_command(OUTPUT ${pictures} ${sheet} ${preview}
        COMMAND kestrova_artwork ${bundle} ${KESTROVA_FONT_FILE} ${picture_dir} ${sheet}
        DEPENDS kestrova_artwork ${KESTROVA_FONT_FILE}
        COMMENT "Drawing the ${bundle} artwork"
        VERBATIM)

    set(inputs ${pictures} ${KESTROVA_FONT_FILE})
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_${ARG_TARGET}/JuceLibraryCode)
    file(MAKE_DIRECTORY ${folder})
    list(LENGTH inputs count)
    set(sources)
    foreach(index RANGE 1 ${count})
        list(APPEND sources ${folder}/BinaryData${index}.cpp)
    endforeach()

    # Rewritten only when the list changes, so a reconfigure recompiles nothing.
    list(JOIN inputs "\n" list_text)
    set(input_list ${folder}/input_file_list)
    set(old_text "")
    if(EXISTS ${input_list})
        file(READ ${input_list} old_text)
    endif()
    if(NOT old_text STREQUAL "${list_text}\n")
        file(WRITE ${input_list} "${list_text}\n")
    endif()

    add_custom_command(OUTPUT ${sources} ${folder}/${ARG_HEADER_NAME}
        COMMAND juce::juceaide binarydata ${ARG_NAMESPACE} ${ARG_HEADER_NAME} ${folder} ${input_list}
        DEPENDS ${input_list} ${inputs}
        COMMENT "Embedding the ${bundle} artwork"
        VERBATIM)

    add_library(${ARG_TARGET} STATIC ${sources} ${folder}/${ARG_HEADER_NAME})
    target_include_directories(${ARG_TARGET} INTERFACE ${folder})
    target_compile_features(${ARG_TARGET} PRIVATE cxx_std_17)
    set_target_properties(${ARG_TARGET} PROPERTIES KESTROVA_ARTWORK_DIR ${picture_dir})
endfunction()
