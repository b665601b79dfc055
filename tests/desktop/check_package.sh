#!/usr/bin/env bash
# Builds the suite's DEB package from the build folder, unpacks it into a temporary root and checks
# that every program arrives whole: executable and icon in its folder, the command on the PATH, the
# launcher in the desktop menus' Education and Science sections, the themed icons, the
# software-centre entry and the manual page; that the package names what the programs need at run
# time, fonts that hold every character they show among it; that its version, file name and
# changelog are this build's; and that lintian finds no error and no warning in it.
#   check_package.sh <cpack> <build folder> <source folder> <id version> <icon sizes, space-separated> <program>...
# Exits 77 (skipped) when the programs are not built.
set -uo pipefail
cpack=$1 build=$2 source=$3 id_version=$4 sizes=$5
shift 5
programs=("$@")

if ((${#programs[@]} == 0)); then
  echo "SKIP: no program is part of this build"
  exit 77
fi
for p in "${programs[@]}"; do
  if [ ! -x "$build/bin/$p" ]; then
    echo "SKIP: $build/bin/$p is not built"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi
debs=("$work"/out/*.deb)
if [ ! -f "${debs[0]}" ]; then
  cat "$work/cpack.log"
  echo "FAIL: cpack made no .deb"
  exit 1
fi
deb=${debs[0]}
echo "package: $(basename "$deb")"
root=$work/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x"; exit 1; }

# Width and height from a PNG header (big-endian words at bytes 16 and 20).
png_size() {
  local w h
  w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
  h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
  echo "${w}x${h}"
}
# Value of a key in the [Desktop Entry] group.
desktop_value() { sed -n "/^\[Desktop Entry\]/,/^\[/s/^$2=//p" "$1" | head -n 1; }

share=$root/usr/share
for p in "${programs[@]}"; do
  id=pelnor.$p.$id_version
  exe=$(find "$root/usr/lib" -path "*/quorvel/$p/$p" -type f 2>/dev/null | head -n 1)
  if [ -z "$exe" ]; then
    fail "$p: no executable under /usr/lib/.../quorvel/$p/"
    continue
  fi
  [ -x "$exe" ] || fail "$p: $exe is not executable"
  head -c 4 "$exe" | grep -q $'\x7fELF' || fail "$p: $exe is not an ELF file"
  folder=$(dirname "$exe")
  [ -s "$folder/_internal/.assets/$p.ico" ] || fail "$p: no _internal/.assets/$p.ico beside the executable"
  stray=$(find "$folder/_internal/.assets" -type f ! -name "$p.ico" 2>/dev/null)
  [ -z "$stray" ] || fail "$p: other programs' files in its folder: $stray"

  cmd=$root/usr/bin/$p
  if [ ! -L "$cmd" ]; then
    fail "$p: /usr/bin/$p is not a link"
  else
    target=$(readlink "$cmd")
    [ "${target#/}" = "$target" ] || fail "$p: /usr/bin/$p links to an absolute path ($target)"
    [ "$(readlink -f "$cmd")" = "$(readlink -f "$exe")" ] || fail "$p: /usr/bin/$p -> $target does not reach $exe"
  fi

  desktop=$share/applications/$id.desktop
  if [ ! -f "$desktop" ]; then
    fail "$p: no $id.desktop"
  else
    exec_cmd=$(desktop_value "$desktop" Exec)
    [ "${exec_cmd%% *}" = "$p" ] || fail "$p: Exec=$exec_cmd does not start the command $p"
    # With the package removed, a menu that kept the launcher hides it rather than start nothing.
    [ "$(desktop_value "$desktop" TryExec)" = "$p" ] || fail "$p: TryExec is not the command $p"
    [ "$(desktop_value "$desktop" Icon)" = "$id" ] || fail "$p: Icon is not $id"
    # Menus without a Science section (LXDE's) file the launcher under Education, not "Other".
    categories=";$(desktop_value "$desktop" Categories)"
    for c in Education Science Astronomy; do
      [[ $categories == *";$c;"* ]] || fail "$p: Categories=${categories#;} lacks $c"
    done
    desktop-file-validate "$desktop" | grep -E "error|warning" && fail "$p: desktop-file-validate"
  fi

  for size in $sizes; do
    png=$share/icons/hicolor/${size}x${size}/apps/$id.png
    if [ ! -f "$png" ]; then
      fail "$p: no ${size}x${size} icon"
    elif [ "$(png_size "$png")" != "${size}x${size}" ]; then
      fail "$p: ${size}x${size} icon is $(png_size "$png")"
    fi
  done
  grep -q "<svg" "$share/icons/hicolor/scalable/apps/$id.svg" 2>/dev/null || fail "$p: no scalable icon"

  man_page=$share/man/man1/$p.1.gz
  if [ ! -f "$man_page" ]; then
    fail "$p: no manual page /usr/share/man/man1/$p.1.gz"
  else
    zcat "$man_page" | grep -q "^\.SH NAME" || fail "$p: the manual page has no NAME section"
  fi

  metainfo=$share/metainfo/$id.metainfo.xml
  if [ ! -f "$metainfo" ]; then
    fail "$p: no $id.metainfo.xml"
  else
    grep -q "<id>$id</id>" "$metainfo" || fail "$p: metainfo id is not $id"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "$p: metainfo does not launch $id.desktop"
  fi
done

# The copyright file where Debian keeps it, in its machine-readable form, readable by all.
copyright=$share/doc/quorvel/copyright
if [ ! -f "$copyright" ]; then
  fail "no /usr/share/doc/quorvel/copyright"
else
  head -n1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not in the machine-readable format"
  grep -q '^Files: \*' "$copyright" || fail "copyright has no Files: * paragraph"
  grep -q '@' "$copyright" && fail "copyright keeps an unfilled @...@ value"
  [ "$(stat -c %a "$copyright")" = 644 ] || fail "copyright has mode $(stat -c %a "$copyright"), not 644"
fi

# Each metainfo file must find its launcher in the same tree.
appstreamcli validate-tree --no-net "$root" >"$work/tree.log" 2>&1 || { cat "$work/tree.log"; fail "appstreamcli validate-tree"; }

# The version is the build's (PackageVersion.cmake), in the file name and atop the changelog, so
# that apt takes a newer build for an upgrade.
version=$(dpkg-deb -f "$deb" Version)
release=${id_version//_/.}
expected=$(cmake -DSOURCE="$source" -DRELEASE="$release" -P "$source/cmake/PackageVersion.cmake" 2>&1 >/dev/null | tail -n 1)
[ "$version" = "$expected" ] || fail "the package is version $version, not this build's $expected"
[ "$(basename "$deb")" = "quorvel_${version}_amd64.deb" ] || fail "the file $(basename "$deb") does not carry version $version"
changelog_version=$(zcat "$share/doc/quorvel/changelog.gz" 2>/dev/null | sed -n '1s/^quorvel (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] || fail "the changelog's first entry is version '$changelog_version', not $version"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Package names only: versions and alternatives dropped.
depends_names=$(sed -e 's/([^)]*)//g' -e 's/|/,/g' <<<"$depends" | tr ',' '\n' | tr -d ' ')
# The fonts the style sheets name are needed, not only recommended: the windows are measured with them.
needs=(libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 fonts-liberation2)
[[ " ${programs[*]} " == *" vondrel "* ]] && needs+=(libqt6positioning6-plugins ca-certificates fonts-crosextra-carlito)
for need in "${needs[@]}"; do
  grep -Fxq "$need" <<<"$depends_names" || fail "Depends lacks $need"
done

# Every character the programs show is in a font the package brings.
python3 "$source/tests/desktop/check_glyphs.py" "$source" "$deb" || fail "the package's fonts lack characters the programs show"

# Debian's own package checker: an error or a warning fails (its notes and overrides do not).
if ! command -v lintian >/dev/null; then
  fail "lintian is not installed (the quorvel script's test packages bring it)"
else
  lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
  cat "$work/lintian.log"
  grep -q '^[EW]: ' "$work/lintian.log" && fail "lintian reports errors or warnings"
fi

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package layout ok for: ${programs[*]}"
