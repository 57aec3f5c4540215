# The runner's text and sound: its font (copied beside the test programs) and
# the font tool, run here on a small fixture font first.
add_dependencies(${QUORB_TEST_TARGET} quorb_font quorb_fontgen)
target_compile_definitions(${QUORB_TEST_TARGET} PRIVATE QUORB_MEDIA_TEST_DIR="${dir}"
                           QUORB_FONTGEN_OUT="${QUORB_BIN_DIR}/fontgen_fixture")
add_test(NAME host_fontgen COMMAND quorb_fontgen ${dir}/fixture.psf ${QUORB_BIN_DIR}/fontgen_fixture)
set_tests_properties(host_fontgen PROPERTIES FIXTURES_SETUP quorb_fontgen_fixture)
add_test(NAME host_fontgen_truncated
         COMMAND quorb_fontgen ${dir}/fixture_truncated.psf ${QUORB_BIN_DIR}/fontgen_truncated)
set_tests_properties(host_fontgen_truncated PROPERTIES WILL_FAIL TRUE)
set_tests_properties(${QUORB_TEST_TARGET} PROPERTIES FIXTURES_REQUIRED quorb_fontgen_fixture)
# With a sound device that plays nothing (ALSA's null device, under Wine too).
add_test(NAME host_sound_device COMMAND ${QUORB_TEST_TARGET} --gtest_filter=Sound.TheSystemsDevice*
         WORKING_DIRECTORY ${QUORB_BIN_DIR})
set_tests_properties(host_sound_device PROPERTIES
                     ENVIRONMENT "ALSA_CONFIG_PATH=${dir}/alsa-null.conf;QUORB_TEST_SOUND_DEVICE=1")
