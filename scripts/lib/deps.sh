# Installs the Debian packages that one purpose needs, when they are missing.
# Sourced by the scripts in scripts/:
#   treize_install_missing play          building and running treize and treize-tool
#   treize_install_missing play test     and every test, benchmark and the fuzzer
#   treize_install_missing play web      the WebAssembly site (its icons come from
#                                        the native treize-tool) and its Node and
#                                        Chromium tests
#   treize_install_missing               all of them
# As root it installs what is missing; otherwise it names it and stops.

# The two programs: compilers and build tools, the libraries they link,
# Mesa's GLX and software drivers, which an SDL2 window needs where there is no
# GPU driver, and help2man, which makes their manual pages from their help.
treize_play_packages=(
  cmake ninja-build g++ pkg-config help2man
  libcli11-dev zlib1g-dev libdeflate-dev libpng-dev libgif-dev libsdl2-dev nettle-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  libglx-mesa0 libgl1-mesa-dri
)

# The suites and benchmarks (GoogleTest, Google Benchmark), the Clang builds and
# the fuzzer (the Clang runtime that matches the installed clang is added by
# treize_clang_runtime_package), the window tests' own X server (Xvfb, xauth,
# Xlib), the tests' picture and video checks (Pillow, the ffmpeg and ffprobe
# programs) and the Debian package's test (dpkg-shlibdeps from dpkg-dev,
# lintian, the AppStream validator).
treize_test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang
  xvfb xauth libx11-dev
  python3 python3-pil ffmpeg
  dpkg-dev lintian appstream
)

# The browser build: Debian's Emscripten (with the acorn parser its optimiser
# runs under Node), Pillow for the site's icons, Node for the headless trace,
# Chromium for the page's tests and ffmpeg (ffprobe) for the videos they save;
# npm for the page's libraries (package-lock.json), when the Node installed
# does not bring its own (see treize_install_missing).
treize_web_packages=(
  cmake ninja-build
  emscripten nodejs node-acorn python3 python3-pil chromium ffmpeg
)

# The Clang runtime package (sanitizers, libFuzzer) of the clang that is
# installed: libclang-rt-N-dev for clang N. Prints nothing when there is no clang.
treize_clang_runtime_package() {
  local version
  version=$(clang --version 2>/dev/null | sed -n 's/.*clang version \([0-9][0-9]*\)\..*/\1/p' | head -n 1)
  [ -n "$version" ] && printf 'libclang-rt-%s-dev\n' "$version"
  return 0
}

# Prints, one a line, the packages of the purposes given that are not installed.
treize_missing_packages() {
  local purpose p
  local -a wanted=()
  for purpose in "$@"; do
    case $purpose in
      play) wanted+=("${treize_play_packages[@]}") ;;
      test) wanted+=("${treize_test_packages[@]}") ;;
      web) wanted+=("${treize_web_packages[@]}") ;;
    esac
  done
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || printf '%s\n' "$p"
  done | awk '!seen[$0]++'
}

treize_apt_install() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "treize: these Debian packages are missing: $*" >&2
    echo "treize: install them (sudo apt-get install $*) and run this again" >&2
    exit 1
  fi
  echo "treize: installing $*" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null
  apt-get install -y -q --no-install-recommends "$@" >/dev/null
}

treize_install_missing() {
  local -a purposes=("$@") missing=()
  local purpose runtime
  [ ${#purposes[@]} -gt 0 ] || purposes=(play test web)
  for purpose in "${purposes[@]}"; do
    case $purpose in
      play | test | web) ;;
      *) echo "treize: no such purpose '$purpose' (play, test, web)" >&2; exit 2 ;;
    esac
  done
  mapfile -t missing < <(treize_missing_packages "${purposes[@]}")
  [ ${#missing[@]} -eq 0 ] || treize_apt_install "${missing[@]}"
  # A Node.js from elsewhere than Debian may bring npm itself; Debian's comes apart.
  case " ${purposes[*]} " in
    *" web "*) command -v npm >/dev/null || treize_apt_install npm ;;
  esac
  # The Clang runtime follows the clang installed by now, so it comes second.
  case " ${purposes[*]} " in
    *" test "*)
      runtime=$(treize_clang_runtime_package)
      if [ -z "$runtime" ]; then
        echo "treize: clang does not say its version (clang --version)" >&2
        exit 1
      fi
      dpkg-query -W -f='${Status}' "$runtime" 2>/dev/null | grep -q 'install ok installed' \
        || treize_apt_install "$runtime"
      ;;
  esac
  return 0
}

# The release build folder (build/) also holds the tests and benchmarks once
# their packages are there; until then scripts/play and scripts/web configure
# it without them, which needs no GoogleTest. Prints the cache options, one a
# line, to add after "cmake --preset release".
treize_release_options() {
  if [ -n "$(treize_missing_packages test)" ]; then
    printf '%s\n' -DTREIZE_BUILD_TESTS=OFF -DTREIZE_BUILD_BENCH=OFF
  fi
  return 0
}
