# JUCE's modules, compiled once into one static library that the plug-ins, the tools and the tests
# link. Only the VST3 wrapper is compiled per plug-in (juce_add_plugin does that).
# Debian's JUCE carries none of its bundled third-party code: on Linux it reads images through the
# system's libpng and libjpeg and FLAC and Ogg Vorbis through the system's codec libraries. A
# Windows build links zlib from libz-mingw-w64-dev and libpng and libjpeg cross-built from Debian's
# sources (scripts/build-windows.sh, into KESTROVA_WINDOWS_LIBS); nothing of ours reads audio
# files there, so FLAC and Ogg Vorbis stay off.
if(WIN32)
    set(KESTROVA_WINDOWS_LIBS "" CACHE PATH "Prefix of the cross-built libpng and libjpeg")
    # Static archives only: the plug-ins carry everything they need.
    find_library(KESTROVA_ZLIB_LIBRARY NAMES libz.a REQUIRED)
    find_library(KESTROVA_PNG_LIBRARY NAMES libpng16.a PATHS ${KESTROVA_WINDOWS_LIBS}/lib
                 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    find_library(KESTROVA_JPEG_LIBRARY NAMES libjpeg.a PATHS ${KESTROVA_WINDOWS_LIBS}/lib
                 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    add_library(kestrova_image_libraries INTERFACE)
    target_include_directories(kestrova_image_libraries INTERFACE ${KESTROVA_WINDOWS_LIBS}/include)
    target_link_libraries(kestrova_image_libraries INTERFACE
        ${KESTROVA_PNG_LIBRARY} ${KESTROVA_JPEG_LIBRARY} ${KESTROVA_ZLIB_LIBRARY})
    set(kestrova_system_libraries kestrova_image_libraries)
    set(kestrova_use_codecs 0)
    set(kestrova_use_curl 0)  # JUCE's Windows side speaks HTTP through WinINet
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(KESTROVA_CODECS REQUIRED IMPORTED_TARGET flac vorbisfile vorbisenc vorbis ogg)
    set(kestrova_system_libraries
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS juce::pkgconfig_JUCE_IMG_LINUX_DEPS PkgConfig::KESTROVA_CODECS)
    set(kestrova_use_codecs 1)
    set(kestrova_use_curl 1)
endif()

add_library(kestrova_juce STATIC)
target_link_libraries(kestrova_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_audio_basics
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_dsp
        ${kestrova_system_libraries}
    PUBLIC
        juce::juce_recommended_config_flags)
target_compile_definitions(kestrova_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=${kestrova_use_curl}
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_USE_FLAC=${kestrova_use_codecs}
        JUCE_USE_OGGVORBIS=${kestrova_use_codecs}
    INTERFACE
        $<TARGET_PROPERTY:kestrova_juce,COMPILE_DEFINITIONS>)
target_include_directories(kestrova_juce INTERFACE
    $<TARGET_PROPERTY:kestrova_juce,INCLUDE_DIRECTORIES>)
set_target_properties(kestrova_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

include(${CMAKE_CURRENT_LIST_DIR}/KestrovaJucePatches.cmake)

# kestrova_add_plugin(target PRODUCT_NAME .. PLUGIN_NAME .. PLUGIN_CODE .. SOURCES .. LIBS ..)
# One VST3 bundle with the family's shared identity.
function(kestrova_add_plugin target)
    cmake_parse_arguments(ARG "" "PRODUCT_NAME;PLUGIN_NAME;PLUGIN_CODE" "SOURCES;LIBS" ${ARGN})
    juce_add_plugin(${target}
        PRODUCT_NAME "${ARG_PRODUCT_NAME}"
        PLUGIN_NAME "${ARG_PLUGIN_NAME}"
        COMPANY_NAME "Kestrova DSP"
        VERSION ${PROJECT_VERSION}
        PLUGIN_MANUFACTURER_CODE Kstv
        PLUGIN_CODE ${ARG_PLUGIN_CODE}
        FORMATS VST3
        VST3_CATEGORIES Fx Tools
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT FALSE
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        NEEDS_WEB_BROWSER FALSE
        COPY_PLUGIN_AFTER_BUILD FALSE)
    target_sources(${target} PRIVATE ${ARG_SOURCES})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} kestrova_juce kestrova_warnings)
    target_include_directories(${target}_VST3 BEFORE PRIVATE ${KESTROVA_PATCHED_JUCE_MODULES})
    # Nothing from the static libraries is exported; only the VST3 entry points are.
    target_link_options(${target}_VST3 PRIVATE -Wl,--exclude-libs,ALL)
    if(WIN32)
        # What ships carries no symbol table (the DLLs are what users install).
        target_link_options(${target}_VST3 PRIVATE $<$<CONFIG:Release>:-s>)
    endif()

endfunction()
