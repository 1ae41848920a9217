#!/usr/bin/env bash
# Installs the Debian packages the build needs, or says exactly how to.
# Usage: tools/deps.sh [extra-package ...]
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config clang-14 libclang-rt-14-dev
  libbullet-dev libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libepoxy-dev libglm-dev
  nlohmann-json3-dev rapidjson-dev libstb-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core
  libgl1-mesa-dri libegl-mesa0 "$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get install --no-install-recommends ${missing[*]}" >&2
  echo "then run this command again." >&2
  exit 1
fi
