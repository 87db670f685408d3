# Optional sanitizer build: -DPELVOX_SANITIZE=ON compiles and links every
# target (the program, the tests and the benchmarks) with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer (part of ASan on Linux).
# scripts/sanitize configures such a build in build-asan and runs every test.
option(PELVOX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(PELVOX_SANITIZE)
  set(PELVOX_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
                             -fno-sanitize-recover=undefined)
  add_compile_options(${PELVOX_SANITIZER_FLAGS})
  add_link_options(${PELVOX_SANITIZER_FLAGS})
endif()
