#!/usr/bin/env bash
# Installs every Debian package Orvani needs to build, test and run. Idempotent: packages that are
# present are skipped, and "apt-get update" runs only when something is missing. Works as root or
# through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  qt6-base-dev libgl-dev
  libcurl4-openssl-dev libssl-dev openssl
  libgumbo-dev libpugixml-dev nlohmann-json3-dev
  libpng-dev libspng-dev libturbojpeg0-dev libjpeg-dev libgif-dev libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libdeflate-dev libimagequant-dev libcpp-httplib-dev libmicrohttpd-dev chromium
  netpbm imagemagick curl xvfb xauth xdotool x11-utils openbox hyperfine fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
