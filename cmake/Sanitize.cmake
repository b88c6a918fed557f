# Sanitizer and fuzzing instrumentation for the whole build (FISCORA_SANITIZE,
# FISCORA_BUILD_FUZZ). scripts/check-sanitizers.sh and scripts/fuzz.sh use them.

if(FISCORA_SANITIZE)
  set(_fiscora_sanitize_flags -fsanitize=${FISCORA_SANITIZE} -fno-omit-frame-pointer)
  if(FISCORA_SANITIZE MATCHES "undefined")
    # GCC leaves float-to-integer conversions out of "undefined"; amounts and
    # date-times are doubles turned into integers, so check them too. Every
    # finding ends the program, so a test that triggers one fails.
    list(APPEND _fiscora_sanitize_flags -fsanitize=float-cast-overflow -fno-sanitize-recover=all)
  endif()
  add_compile_options(${_fiscora_sanitize_flags})
  add_link_options(${_fiscora_sanitize_flags})
  # The instrumentation defeats GCC's flow analysis: std::regex's std::function
  # members (reached through cpp-httplib) are then reported as "may be used
  # uninitialized" inside libstdc++. The ordinary builds keep the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()

# Unity builds (the sanitizer checks) compile each source as an included file,
# where GCC takes a class with linkage that holds a type of the file's anonymous
# namespace (a pimpl's members, say) for one declared in a header. The ordinary
# builds, where each source is its own translation unit, keep the warning.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-subobject-linkage)
endif()

if(FISCORA_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "FISCORA_BUILD_FUZZ needs clang (libFuzzer): configure with CXX=clang++")
  endif()
  # Coverage feedback for the fuzzer from all of the project's code; the fuzz
  # targets themselves link with -fsanitize=fuzzer (fuzz/CMakeLists.txt).
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
