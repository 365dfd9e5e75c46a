# Installs the Debian packages that the build, the tests and the window need,
# when they are missing. Sourced by scripts/play and scripts/test.

treize_packages=(
  cmake ninja-build g++ clang pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  zlib1g-dev libdeflate-dev libpng-dev libgif-dev libsdl2-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  libclang-rt-14-dev
  python3-pil ffmpeg xvfb xauth libx11-dev help2man
  lintian dpkg-dev appstream
  libglx-mesa0 libgl1-mesa-dri
  emscripten nodejs chromium
)

treize_install_missing() {
  local missing=() p
  for p in "${treize_packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "treize: these Debian packages are missing: ${missing[*]}" >&2
    echo "treize: install them (sudo apt-get install ${missing[*]}) and run this again" >&2
    exit 1
  fi
  echo "treize: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null
  apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
}
