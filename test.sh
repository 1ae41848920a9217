#!/usr/bin/env bash
# Installs what is missing, builds every test in the debug and sanitizer
# builds, and runs them all; the ThreadSanitizer build runs what starts
# threads (its test preset in CMakePresets.json names them); then the code
# gates (tools/lint.sh) on what changed against main.
set -euo pipefail
cd "$(dirname "$0")"
# The install check validates the menu entry and metainfo and builds the .deb;
# the code gates need clang-tidy, clang-format and pyflakes.
tools/deps.sh xvfb xauth imagemagick python3 desktop-file-utils appstream dpkg-dev file \
  clang-tidy-14 clang-format-14 pyflakes3
status=0
for preset in debug asan tsan; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  if ! ctest --preset "$preset"; then
    # A windowed test on a loaded machine can miss a frame; run what failed
    # once more and name it, so a flaky test is seen and a real fault still
    # fails the run.
    failed=$(cat "build/$preset/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || true)
    echo "=== $preset: running the failed tests once more ==="
    if ctest --preset "$preset" --rerun-failed --output-on-failure; then
      echo "FLAKY ($preset): these failed once and passed when run again:"
      echo "$failed" | sed 's/^/  /'
    else
      status=1
    fi
  fi
done
tools/lint.sh || status=1
exit $status
