#!/usr/bin/env bash
# The code gates, after a debug configure (clang-tidy reads its compile
# database):
#   - pyflakes3 on the Python under tools/;
#   - clang-tidy with the checks in .clang-tidy, on the C++ files changed
#     against HL_LINT_BASE (main by default; committed, staged or not), or on
#     every file of the compile database with --all (the weekly run: it takes
#     several minutes even on four cores);
#   - clang-format --dry-run over every C++ file of the tree (HL_FORMAT_GATE=off
#     leaves it out, e.g. while a branch from before the formatting is rebased).
# Exits 1 when a gate finds something, after running them all.
#   tools/lint.sh [--all]   HL_LINT_JOBS=4 by default, HL_LINT_BUILD=build/debug
set -uo pipefail
cd "$(dirname "$0")/.."

all=0
[ "${1:-}" = "--all" ] && all=1
jobs=${HL_LINT_JOBS:-4}
build=${HL_LINT_BUILD:-build/debug}
base=${HL_LINT_BASE:-main}
format_gate=${HL_FORMAT_GATE:-on}
status=0

echo "=== pyflakes3 tools/"
if pyflakes3 tools/; then echo "clean"; else status=1; fi

echo "=== clang-tidy"
if [ ! -f "$build/compile_commands.json" ]; then
  echo "no $build/compile_commands.json: configure first (cmake --preset debug)" >&2
  status=1
else
  files=()
  if [ "$all" = 1 ]; then
    files=(.)
  elif git rev-parse -q --verify "$base^{commit}" >/dev/null; then
    # Sources changed since the branch left the base; a changed header is
    # checked through the source file beside it, when there is one.
    while IFS= read -r f; do
      case "$f" in
        *.cpp) [ -f "$f" ] && files+=("$PWD/$f") ;;
        *.h) [ -f "${f%.h}.cpp" ] && files+=("$PWD/${f%.h}.cpp") ;;
      esac
    done < <({ git diff --name-only --diff-filter=ACMR "$(git merge-base "$base" HEAD)"; \
               git ls-files --others --exclude-standard; } | sort -u)
  else
    echo "no branch '$base' to compare with: checking every file"
    files=(.)
  fi
  if [ "${#files[@]}" = 0 ]; then
    echo "no C++ source changed against $base"
  else
    # A path is a pattern to run-clang-tidy: anchor each one.
    patterns=()
    mapfile -t files < <(printf '%s\n' "${files[@]}" | sort -u)
    for f in "${files[@]}"; do
      if [ "$f" = . ]; then patterns=(); break; fi
      patterns+=("^$(printf '%s' "$f" | sed 's/[.[\*^$+?(){}|]/\\&/g')\$")
    done
    [ "${#patterns[@]}" -gt 0 ] && echo "${#patterns[@]} changed source files against $base"
    log=$(mktemp)
    # The build's precompiled headers are g++'s, which clang cannot read, and
    # would hide a missing include: clang-tidy compiles each source without them.
    db=$(mktemp -d)
    python3 - "$build/compile_commands.json" "$db/compile_commands.json" <<'PY'
import json, re, sys
entries = json.load(open(sys.argv[1]))
for e in entries:
    e["command"] = re.sub(r" -Winvalid-pch| -include \S*cmake_pch\.hxx", "", e["command"])
json.dump(entries, open(sys.argv[2], "w"))
PY
    run-clang-tidy-14 -clang-tidy-binary clang-tidy-14 -p "$db" -j "$jobs" -quiet -extra-arg=-Wno-unknown-warning-option \
      "${patterns[@]}" >"$log" 2>&1
    rm -rf "$db"
    if grep -E ': (warning|error): ' "$log" | sort -u | grep -E '.'; then
      status=1
    else
      echo "clean"
    fi
    rm -f "$log"
  fi
fi

echo "=== clang-format"
if [ "$format_gate" = on ]; then
  if git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run -Werror; then echo "clean"; else status=1; fi
else
  echo "off (HL_FORMAT_GATE=$format_gate)"
fi
exit $status
