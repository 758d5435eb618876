# Read by ctest in sanitizer builds, after the discovered test lists. Tests that open a real GL
# window load the GL driver, whose dynamic thread-local storage LeakSanitizer's exit scan can
# misread and crash on (a fault of the scan, seen with this toolchain, not a leak). Those tests
# keep AddressSanitizer and UndefinedBehaviorSanitizer but skip the leak scan; every other test
# keeps it.
set(_gl_suites "^(RenderScene|RenderScreenshot|PlatformWindow|ScreenPictures|WorldBarsPicture|ResultScreenPictures|BarPicture|BarPictureInTheGame|MonsterPictures|HandGallery|WorldGallery|ThrowLook)\\.")
foreach(_suite engine game scenarios)
  foreach(_test IN LISTS velmora-${_suite}-tests_TESTS)
    if(_test MATCHES "${_gl_suites}")
      set_tests_properties("${_test}" PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
    endif()
  endforeach()
endforeach()
