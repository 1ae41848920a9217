#!/usr/bin/env bash
# Installs what is missing, builds the release game and starts it.
# Arguments are passed on to haulage (try ./play.sh --help).
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target haulage
exec build/release/app/haulage "$@"
