#!/usr/bin/env bash
# Builds the Debian package into build-pkg/ (or $BUILD_DIR): a Release build of the programs
# alone, no tests and no benchmarks, with Debian's hardening flags (dpkg-buildflags). Then checks
# the package as a user would get it: its files, its Qt dependencies, the desktop entry and
# AppStream metainfo as installed, the man pages (also under LANG=C), lintian (no error and no
# warning; the info tags are printed), and that the installed program starts and answers
# --version.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build-pkg}
# Every hardening feature (bindnow included); CMake has no CPPFLAGS, so they go with CXXFLAGS.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flag() { dpkg-buildflags --get "$1"; }
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="$(flag CPPFLAGS) $(flag CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flag LDFLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(flag LDFLAGS)" \
  -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
rm -f "$BUILD_DIR"/velmora_*.deb
if ! (cd "$BUILD_DIR" && cpack -G DEB >cpack.log 2>&1); then
  cat "$BUILD_DIR/cpack.log" >&2
  exit 1
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")
release=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_RELEASE \([0-9]*\))$/\1/p' packaging/Packaging.cmake)
deb="$BUILD_DIR/velmora_${version}-${release}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "package check: $deb was not made" >&2; exit 1; }

failures=0
fail() { echo "package check: $*" >&2; failures=$((failures + 1)); }

# Exactly these files: the programs and what a desktop shows of them, nothing from the build.
expected=(
  usr/bin/velmora
  usr/share/applications/velmora.desktop
  usr/share/doc/velmora/changelog.Debian.gz
  usr/share/doc/velmora/copyright
  usr/share/icons/hicolor/256x256/apps/velmora.png
  usr/share/icons/hicolor/48x48/apps/velmora.png
  usr/share/icons/hicolor/scalable/apps/velmora.svg
  usr/share/lintian/overrides/velmora
  usr/share/man/man1/velmora.1.gz
  usr/share/metainfo/io.github.velmora.velmora.metainfo.xml
)
if [ -e "$BUILD_DIR/device/velmora-device" ]; then
  expected+=(usr/bin/velmora-device usr/share/man/man1/velmora-device.1.gz)
fi
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$listed" != "$wanted" ]; then
  fail "files differ from the expected list (< expected, > in the package):"
  diff <(echo "$wanted") <(echo "$listed") >&2 || true
fi

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
  grep -qw "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
desktop-file-validate --no-hints "$root/usr/share/applications/velmora.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.xml >/dev/null || fail "metainfo"
# The tree as a whole: the metainfo's launchable names the installed desktop entry, and the
# icon it names is there.
appstreamcli validate-tree --no-net "$root" >/dev/null || fail "metainfo, desktop entry, icon"
# What the menu entry starts and shows is in the package.
entry="$root/usr/share/applications/velmora.desktop"
program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -n "$program" ] && [ -x "$root/usr/bin/$program" ] || fail "Exec=$program is not in usr/bin"
for picture in 48x48/apps/"$icon".png 256x256/apps/"$icon".png scalable/apps/"$icon".svg; do
  [ -f "$root/usr/share/icons/hicolor/$picture" ] || fail "Icon=$icon: no hicolor/$picture"
done
# Read in a UTF-8 terminal and under LANG=C, where the Chinese button names have no glyphs.
for page in "$root"/usr/share/man/man1/*.gz; do
  for device in utf8 ascii; do
    warnings=$(zcat "$page" | groff -man -T"$device" -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$(basename "$page") (-T$device): $warnings"
  done
done
changelog_version=$(zcat "$root/usr/share/doc/velmora/changelog.Debian.gz" 2>/dev/null |
  sed -n '1s/^velmora (\(.*\)).*/\1/p' || true)
[ "$changelog_version" = "${version}-${release}" ] ||
  fail "changelog.Debian starts with version '$changelog_version', the package is ${version}-${release}"
# Debian's own checks: errors and warnings fail, the info tags are shown.
if ! lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" \
  >"$BUILD_DIR/lintian.log" 2>"$BUILD_DIR/lintian.err"; then
  fail "lintian:"
  cat "$BUILD_DIR/lintian.log" "$BUILD_DIR/lintian.err" >&2
fi
# Lintian rates a program built without bindnow or fortify only as info; here it fails.
if grep ' hardening-' "$BUILD_DIR/lintian.log" >&2; then
  fail "a program lacks a hardening feature (above)"
fi
file -b "$root/usr/bin/velmora" | grep -q 'ELF.*, stripped' || fail "velmora is not a stripped ELF"
answer=$(QT_QPA_PLATFORM=offscreen timeout 30 "$root/usr/bin/velmora" --version) ||
  fail "velmora --version failed"
[ "$answer" = "velmora $version" ] || fail "velmora --version said '$answer'"
if [ -e "$root/usr/bin/velmora-device" ]; then
  timeout 30 "$root/usr/bin/velmora-device" --version >/dev/null || fail "velmora-device --version"
fi

[ "$failures" -eq 0 ] || exit 1
echo "package: $deb"
dpkg-deb -f "$deb" Package Version Architecture Depends
echo
if [ -s "$BUILD_DIR/lintian.log" ]; then
  echo "lintian, info only:"
  cat "$BUILD_DIR/lintian.log"
fi
