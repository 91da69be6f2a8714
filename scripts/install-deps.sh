#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12: the Debian packages
# that are missing, then the overlay font from npm. Quiet when nothing is missing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config python3
  libsdl2-dev libcurl4-openssl-dev libwebp-dev libcjson-dev libxxhash-dev
  libstb-dev zlib1g-dev libminizip-dev libzstd-dev liblzma-dev libflac-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libxtst6 libgl1-mesa-dri libegl-mesa0 libegl-dev libgl-dev
  mame-tools genisoimage clang-format clang libclang-rt-14-dev lld
  libimgui-dev libglfw3-dev libgtk-3-dev libcli11-dev nlohmann-json3-dev
  xdotool fonts-dejavu-core fonts-droid-fallback fonts-symbola fonts-unifont
  nodejs npm
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  # npm comes with the machine on some images; only ask Debian for it when absent.
  if command -v npm >/dev/null 2>&1; then
    filtered=()
    for p in "${missing[@]}"; do
      [[ $p == nodejs || $p == npm ]] || filtered+=("$p")
    done
    missing=("${filtered[@]}")
  fi
fi

if ((${#missing[@]})); then
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}" >/dev/null
fi

# The overlay font ships from npm; it lands in third_party/npm (not committed).
# Only its files are wanted: no package script of a download ever runs here.
font_dir="$here/third_party/npm"
if [[ ! -f "$font_dir/node_modules/@ibm/plex-sans/package.json" ]]; then
  echo "install-deps: installing @ibm/plex-sans"
  mkdir -p "$font_dir"
  (cd "$font_dir" && npm install --silent --no-audit --no-fund --no-save --ignore-scripts \
     --prefix "$font_dir" @ibm/plex-sans@1.1.0 >/dev/null)
fi
