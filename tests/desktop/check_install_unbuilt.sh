#!/usr/bin/env bash
# cmake --install from a build folder in which only one program is built (as ./quorvel run leaves
# it) must stop with a message that names what is missing, and write no file into the prefix.
#   check_install_unbuilt.sh <source folder>
set -uo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! cmake -S "$source" -B "$work/build" -G Ninja -DQUORVEL_TESTS=OFF >"$work/configure.log" 2>&1; then
  cat "$work/configure.log"
  echo "FAIL: configuring failed"
  exit 1
fi
# brenholt built, the others not: a stand-in file is enough, install copies it as it is.
mkdir -p "$work/build/bin"
printf '#!/bin/sh\n' >"$work/build/bin/brenholt"
chmod +x "$work/build/bin/brenholt"

cmake --install "$work/build" --prefix "$work/prefix" >"$work/install.log" 2>&1
status=$?
cat "$work/install.log"
failures=0
[ "$status" -ne 0 ] || { echo "FAIL: cmake --install succeeded with three programs unbuilt"; failures=1; }
grep -q "Not built: vondrel, pelcora, istrane" "$work/install.log" ||
  { echo "FAIL: the message does not name the programs that are not built"; failures=1; }
written=$(find "$work/prefix" ! -type d 2>/dev/null)
[ -z "$written" ] || { echo "FAIL: cmake --install wrote files:"; echo "$written"; failures=1; }
((failures)) && exit 1
echo "cmake --install of a partial build stops and writes nothing"
