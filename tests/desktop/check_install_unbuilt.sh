#!/usr/bin/env bash
# cmake --install from a build folder in which only one program is built (as ./quorvel run leaves
# it), or one configured without rsvg-convert (no icons), must stop with a message that names what
# is missing, and write no file into the prefix.
#   check_install_unbuilt.sh <source folder> <icon sizes, space-separated> <id version>
set -uo pipefail
source=$1 sizes=$2 id_version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# try NAME MESSAGE "PROGRAM..." CMAKE-OPTION...: configures a build of its own, makes the programs
# and their icons (stand-in files are enough, install copies them as they are), installs it and
# expects a failure that says MESSAGE and no file in the prefix.
try() {
  local name=$1 message=$2 programs=$3 build=$work/$1/build prefix=$work/$1/prefix program size status written
  shift 3
  if ! cmake -S "$source" -B "$build" -G Ninja -DQUORVEL_TESTS=OFF "$@" >"$work/$name.configure.log" 2>&1; then
    cat "$work/$name.configure.log"
    fail "$name: configuring failed"
    return
  fi
  mkdir -p "$build/bin"
  for program in $programs; do
    printf '#!/bin/sh\n' >"$build/bin/$program"
    chmod +x "$build/bin/$program"
    for size in $sizes; do
      mkdir -p "$build/icons/hicolor/${size}x${size}/apps"
      : >"$build/icons/hicolor/${size}x${size}/apps/pelnor.$program.$id_version.png"
    done
  done
  cmake --install "$build" --prefix "$prefix" >"$work/$name.install.log" 2>&1
  status=$?
  sed "s/^/$name: /" "$work/$name.install.log"
  [ "$status" -ne 0 ] || fail "$name: cmake --install succeeded"
  tr -s ' \n' ' ' <"$work/$name.install.log" | grep -qF "$message" || fail "$name: the message does not say \"$message\""
  written=$(find "$prefix" ! -type d 2>/dev/null)
  [ -z "$written" ] || fail "$name: cmake --install wrote files: $written"
}

# brenholt built, the others not.
try one-program "Not built: vondrel, pelcora, istrane." brenholt
# Every program there, but no icon renderer when configuring.
try no-renderer "rsvg-convert (librsvg2-bin) was not found when configuring" "brenholt vondrel pelcora istrane" \
  -DQUORVEL_RSVG_CONVERT=

((failures)) && exit 1
echo "cmake --install of a partial build stops and writes nothing"
