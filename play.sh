#!/usr/bin/env bash
# Installs what is missing, builds the release game and starts it.
# Arguments are passed on to haulage (try ./play.sh --help).
set -euo pipefail
cd "$(dirname "$0")"
game=build/release/app/haulage
# The help needs no fresh build: one already there answers at once.
for a in "$@"; do
  if [ "$a" = --help ] || [ "$a" = -h ]; then
    for built in "$game" build/debug/app/haulage; do
      [ -x "$built" ] && exec "$built" --help
    done
    echo "play.sh: no build yet; building the game first, then its help follows" >&2
  fi
done
tools/deps.sh
echo "play.sh: building the game (build/release)..." >&2
cmake --preset release >/dev/null
cmake --build --preset release --target haulage
exec "$game" "$@"
