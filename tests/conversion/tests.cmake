# conversion engine tests

# The tests' face of the windows, shared with the conversion run's tests.
target_sources(tulvex_test_support PRIVATE
  support/recording_picture_box.cpp
  support/fake_windows.cpp
)

tulvex_add_test(conversion_tests SOURCES
  conversion/fake_windows_test.cpp
  conversion/file_helpers_test.cpp
  conversion/old_name_renamer_test.cpp
  conversion/convert_file_test.cpp
  conversion/convert_file_bad_input_test.cpp
  conversion/convert_file_corpus_test.cpp
  conversion/project_reference_test.cpp
  conversion/member_text.cpp
  conversion/recording_file_system.cpp
  LIBS tulvex_core
)
