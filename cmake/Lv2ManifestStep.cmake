# The LV2 bundle's turtle files are written after the link by a helper program that loads the
# plug-in and creates its editor to describe the user interface. Creating the editor opens an X
# display (":0.0" when DISPLAY is unset), and when that display's server goes away mid-step Xlib
# ends the helper and the build fails. So the step never uses a display someone else runs: the
# same helper, built here under a name of our own, runs on a private Xvfb display started for it
# (scripts/with-private-display.sh). Defining the target "juce_lv2_helper" first makes
# juce_add_plugin use it instead of building its own.

find_package(Threads REQUIRED)
get_target_property(quorvex_juce_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)

add_executable(quorvex_lv2_turtle_dump
    "${quorvex_juce_modules}/juce_audio_plugin_client/LV2/juce_LV2TurtleDumpProgram.cpp")
target_compile_features(quorvex_lv2_turtle_dump PRIVATE cxx_std_17)
target_link_libraries(quorvex_lv2_turtle_dump PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)

set(quorvex_lv2_step "${CMAKE_BINARY_DIR}/lv2-manifest-step.sh")
file(GENERATE OUTPUT "${quorvex_lv2_step}"
    CONTENT "#!/bin/sh\n# Generated: runs the LV2 turtle helper on a private X display.\nexec \"${PROJECT_SOURCE_DIR}/scripts/with-private-display.sh\" \"$<TARGET_FILE:quorvex_lv2_turtle_dump>\" \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

add_executable(juce_lv2_helper IMPORTED)
set_target_properties(juce_lv2_helper PROPERTIES IMPORTED_LOCATION "${quorvex_lv2_step}")

# Called after juce_add_plugin: the LV2 target's post-link step needs the helper built.
function(quorvex_lv2_manifest_step_dependencies plugin_target)
    if(TARGET ${plugin_target}_LV2)
        add_dependencies(${plugin_target}_LV2 quorvex_lv2_turtle_dump)
    endif()
endfunction()
