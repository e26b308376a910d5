# The bundles' artwork is drawn at build time by tools/artwork (kestrova_artwork) and embedded with
# JUCE's binary-data tool. The file names come from the generator's own plan: a small program on
# the same plain header lists them at configure time.

set(KESTROVA_FONT_FILE ${PROJECT_SOURCE_DIR}/resources/fonts/MontserratRegular.ttf)

# A cross build draws with the build machine's generator (from a native build of this tree, which
# scripts/build-windows.sh makes) and lists the plan with the build machine's compiler.
if(CMAKE_CROSSCOMPILING)
    set(KESTROVA_NATIVE_ARTWORK "" CACHE FILEPATH "The build machine's kestrova_artwork, for a cross build")
    set(KESTROVA_NATIVE_CXX c++ CACHE STRING "The build machine's C++ compiler, for a cross build")
    if(NOT EXISTS "${KESTROVA_NATIVE_ARTWORK}")
        message(FATAL_ERROR "A cross build needs KESTROVA_NATIVE_ARTWORK: the kestrova_artwork of a native build")
    endif()
    set(_kestrova_artwork_command ${KESTROVA_NATIVE_ARTWORK})
    set(_kestrova_artwork_depends ${KESTROVA_NATIVE_ARTWORK})
else()
    set(_kestrova_artwork_command kestrova_artwork)
    set(_kestrova_artwork_depends kestrova_artwork)
endif()

set(_kestrova_plan_headers
    ${PROJECT_SOURCE_DIR}/tools/artwork/ArtworkPlan.h
    ${PROJECT_SOURCE_DIR}/tools/artwork/ListResources.cpp
    ${PROJECT_SOURCE_DIR}/common/layout/ComponentPlace.h
    ${PROJECT_SOURCE_DIR}/receiver_edition/EditorLayout.h
    ${PROJECT_SOURCE_DIR}/send_edition/EditorLayout.h
    ${PROJECT_SOURCE_DIR}/receiver/EditorLayout.h
    ${PROJECT_SOURCE_DIR}/send/EditorLayout.h)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_kestrova_plan_headers})

if(CMAKE_CROSSCOMPILING)
    # The plan is listed by the build machine: the target's programs may not run here.
    set(_kestrova_plan_dir ${CMAKE_BINARY_DIR}/artwork-plan)
    file(MAKE_DIRECTORY ${_kestrova_plan_dir})
    execute_process(
        COMMAND ${KESTROVA_NATIVE_CXX} -std=c++20 -I${PROJECT_SOURCE_DIR}
                ${PROJECT_SOURCE_DIR}/tools/artwork/ListResources.cpp -o ${_kestrova_plan_dir}/list-resources
        RESULT_VARIABLE _kestrova_plan_compiled
        OUTPUT_VARIABLE _kestrova_plan_compile_output
        ERROR_VARIABLE _kestrova_plan_compile_output)
    if(_kestrova_plan_compiled EQUAL 0)
        set(_kestrova_plan_compiled TRUE)
        execute_process(COMMAND ${_kestrova_plan_dir}/list-resources
            RESULT_VARIABLE _kestrova_plan_ran
            OUTPUT_VARIABLE _kestrova_plan_output)
    else()
        set(_kestrova_plan_compiled FALSE)
    endif()
else()
    try_run(_kestrova_plan_ran _kestrova_plan_compiled
        ${CMAKE_BINARY_DIR}/artwork-plan
        ${PROJECT_SOURCE_DIR}/tools/artwork/ListResources.cpp
        CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${PROJECT_SOURCE_DIR}"
        CXX_STANDARD 20
        CXX_STANDARD_REQUIRED ON
        COMPILE_OUTPUT_VARIABLE _kestrova_plan_compile_output
        RUN_OUTPUT_VARIABLE _kestrova_plan_output)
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
        COMMAND ${_kestrova_artwork_command} ${bundle} ${KESTROVA_FONT_FILE} ${picture_dir} ${sheet}
        DEPENDS ${_kestrova_artwork_depends} ${KESTROVA_FONT_FILE}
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
