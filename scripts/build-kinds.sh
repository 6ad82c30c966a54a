# Sourced by scripts/test, scripts/soak and scripts/package, which share their build folders:
#   configure_build KIND    KIND: test, sanitize or tsan
# configures build/KIND with its CMake flags and exports the options its
# sanitizer runs with. The plain kind is the Release build that people build,
# install and package, with the distribution's flags; every kind treats
# warnings as errors (the default build does not).

# The distribution's compiler and linker flags as CMake arguments, one a line:
# dpkg-buildflags' with all hardening (stack protector, fortified functions,
# relocations read-only and bound at start) and source paths written relative
# to the tree; optimisation and debug information are the build type's.
# Run from the source tree's root.
distribution_flags() {
  local build=(env DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CFLAGS_MAINT_STRIP="-g -O2"
               DEB_CXXFLAGS_MAINT_STRIP="-g -O2" dpkg-buildflags --get)
  local cpp
  cpp=$("${build[@]}" CPPFLAGS)
  echo "-DCMAKE_C_FLAGS=$("${build[@]}" CFLAGS) $cpp"
  echo "-DCMAKE_CXX_FLAGS=$("${build[@]}" CXXFLAGS) $cpp"
  echo "-DCMAKE_EXE_LINKER_FLAGS=$("${build[@]}" LDFLAGS)"
  echo "-DCMAKE_SHARED_LINKER_FLAGS=$("${build[@]}" LDFLAGS)"
}

configure_build() {
  local tsan=-fsanitize=thread
  local flags
  case "$1" in
    test) mapfile -t flags < <(distribution_flags); flags+=(-DCMAKE_BUILD_TYPE=Release) ;;
    sanitize)
      flags=(-DCMAKE_BUILD_TYPE=Debug -DKESTREL_SANITIZE=ON -DKESTREL_BENCH=OFF)
      export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
      export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
      ;;
    tsan)
      flags=(-DCMAKE_BUILD_TYPE=Debug -DKESTREL_BENCH=OFF "-DCMAKE_C_FLAGS=$tsan" "-DCMAKE_CXX_FLAGS=$tsan"
             "-DCMAKE_EXE_LINKER_FLAGS=$tsan")
      export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
      ;;
    *) echo "configure_build: unknown build $1" >&2; return 2 ;;
  esac
  cmake -S . -B "build/$1" -G Ninja -DKESTREL_WERROR=ON "${flags[@]}" >/dev/null
}
