#!/usr/bin/env bash
# The game as a player gets it: installs the build into a temporary prefix,
# runs the installed program headless from another folder with the source
# tree's content hidden, validates the menu entry, metainfo, icons and man
# page, then builds the .deb and checks what it holds.
#   install_check.sh SOURCE_DIR BUILD_DIR WORK_DIR
# Exits 77 (skipped) when a validator is missing; test.sh installs them.
set -euo pipefail
src=$1 build=$2 work=$3
id=org.haulage.Haulage

fail() { echo "install check: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli dpkg-deb dpkg-shlibdeps file python3; do
  command -v "$tool" >/dev/null || { echo "install check skipped: $tool is missing (tools/deps.sh installs it)"; exit 77; }
done

rm -rf "$work"
mkdir -p "$work/elsewhere" "$work/empty"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
exe=$prefix/bin/haulage
[ -x "$exe" ] || fail "no bin/haulage in the prefix"
[ -d "$prefix/share/haulage/scenes" ] || fail "no share/haulage/scenes in the prefix"
[ ! -e "$prefix/share/haulage/src" ] || fail "the level sources were installed"
if grep -q -a -F "$src/content" "$exe"; then fail "the program holds the source tree's content path"; fi

# journal_scene FILE: the first scene the run loaded.
journal_scene() {
  python3 -c 'import json,sys
for line in open(sys.argv[1]):
    j = json.loads(line)
    if j["ev"] == "scene":
        print(j["name"]); break' "$1"
}
run_installed() {
  (cd "$work/elsewhere" && env -u HAULAGE_CONTENT XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" \
     XDG_CONFIG_HOME="$work/config" "$exe" "$@")
}

# The source tree's content hidden under an empty folder for this run, where
# the system lets a user mount in a namespace of their own.
if unshare -rm true 2>/dev/null; then
  (cd "$work/elsewhere" && env -u HAULAGE_CONTENT XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" \
     XDG_CONFIG_HOME="$work/config" unshare -rm sh -c 'mount --bind "$1" "$2" && [ -z "$(ls "$2")" ] && shift 2 && exec "$@"' \
     sh "$work/empty" "$src/content" "$exe" --headless --seconds 0.5 --journal "$work/run.jsonl") ||
    fail "the installed program failed with the source content hidden"
else
  echo "install check: cannot hide the source content here (no user namespaces); running with it in place"
  run_installed --headless --seconds 0.5 --journal "$work/run.jsonl" || fail "the installed program failed"
fi
[ "$(journal_scene "$work/run.jsonl")" = MainMenu ] || fail "the installed program did not start in MainMenu"
run_installed --validate >/dev/null || fail "the installed scenes do not validate"

# Without its installed content the program says where it looked, and does
# not fall back on the source tree.
mv "$prefix/share/haulage" "$prefix/share/haulage.away"
run_installed --headless --seconds 0.1 --journal "$work/bare.jsonl" 2>"$work/bare.err" || true
mv "$prefix/share/haulage.away" "$prefix/share/haulage"
[ "$(journal_scene "$work/bare.jsonl")" = Empty ] || fail "without installed content the program still found scenes"
grep -q -F "no scenes found under $prefix/share/haulage" "$work/bare.err" || fail "no clear message: $(cat "$work/bare.err")"

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "the desktop file does not validate"
grep -qx "StartupWMClass=haulage" "$prefix/share/applications/$id.desktop" || fail "StartupWMClass is not haulage"
grep -qx "Icon=$id" "$prefix/share/applications/$id.desktop" || fail "the desktop file names another icon"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$work/appstream.txt" ||
  fail "the metainfo does not validate: $(cat "$work/appstream.txt")"
for size in 48 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x$size/apps/$id.png
  file "$icon" | grep -q "PNG image data, $size x $size" || fail "$icon is not a $size-pixel PNG"
done
man=$prefix/share/man/man6/haulage.6.gz
[ -f "$man" ] || fail "no man page"
for opt in $("$exe" --help | grep -o -E '^  (-h, )?--[a-z-]+' | grep -o -E -- '--[a-z-]+'); do
  zcat "$man" | grep -q -F -- "\\fB${opt//-/\\-}\\fR" || fail "the man page lacks $opt"
done

# The .deb: dependencies from dpkg-shlibdeps, section games, the game in
# /usr/games, and the files above.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.txt" 2>&1 ||
  fail "cpack failed: $(tail -n 20 "$work/cpack.txt")"
deb=$(ls "$work"/package/haulage_*.deb)
dpkg-deb -f "$deb" Section | grep -qx games || fail "the package's section is not games"
dpkg-deb -f "$deb" Depends | grep -q "libsdl2-2.0-0" || fail "no shared-library dependencies: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents.txt"
for f in ./usr/games/haulage ./usr/share/haulage/scenes/MainMenu.json ./usr/share/haulage/icons/haulage_256.png \
         ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
         ./usr/share/icons/hicolor/256x256/apps/$id.png ./usr/share/man/man6/haulage.6.gz \
         ./usr/share/doc/haulage/copyright ./usr/share/doc/haulage/changelog.gz; do
  grep -qx -F "$f" "$work/contents.txt" || fail "the package lacks $f"
done
# Unpacked into a throwaway root, the packaged game finds its content too.
dpkg-deb -x "$deb" "$work/root"
exe=$work/root/usr/games/haulage
run_installed --validate >/dev/null || fail "the packaged game does not find its scenes"
echo "install check: installed, ran from $work/elsewhere, validated, packaged $(basename "$deb")"
