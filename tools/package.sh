#!/usr/bin/env bash
# Builds the Debian package from a clean tree and checks it with lintian.
#   tools/package.sh          writes build/package/haulage_VERSION_ARCH.deb
# A release build in build/package of its own, with Debian's hardening flags.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh dpkg-dev lintian file
dir=build/package
rm -rf "$dir"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHL_TESTS=OFF -DHL_BENCHMARKS=OFF >/dev/null
cmake --build "$dir"
(cd "$dir" && cpack -G DEB)
deb=$(ls "$dir"/haulage_*.deb)
echo "Checking $deb with lintian"
lintian --display-info --fail-on error "$deb"
echo "Built $deb"
