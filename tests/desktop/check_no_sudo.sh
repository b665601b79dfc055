#!/usr/bin/env bash
# ./quorvel run by a user who is not root, on a machine without sudo, with packages missing: a
# message of its own that says what to do, exit 1, and no apt-get. The user, the installed packages
# and apt-get are stand-ins on the PATH, which holds no sudo.
#   check_no_sudo.sh <source folder>
set -uo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# What the script calls before it installs anything.
for name in env bash dirname grep nproc; do
  ln -s "$(command -v "$name")" "$work/bin/$name"
done
rm -f "$work/bin/id" "$work/bin/dpkg-query" "$work/bin/apt-get"
printf '#!/bin/sh\necho 1000\n' >"$work/bin/id"
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho "$@" >>"%s/apt-get.calls"\n' "$work" >"$work/bin/apt-get"
chmod +x "$work/bin/id" "$work/bin/dpkg-query" "$work/bin/apt-get"

PATH="$work/bin" QUORVEL_BUILD_DIR="$work/build" "$work/bin/bash" "$source/quorvel" run brenholt >"$work/out.log" 2>&1
status=$?
cat "$work/out.log"
failures=0
[ "$status" -eq 1 ] || { echo "FAIL: exit $status, not 1"; failures=1; }
grep -q "needs root, but sudo is not installed" "$work/out.log" || { echo "FAIL: no message that sudo is missing"; failures=1; }
grep -q "libqt6svg6" "$work/out.log" || { echo "FAIL: the message does not name the missing packages"; failures=1; }
[ ! -e "$work/apt-get.calls" ] || { echo "FAIL: apt-get was called: $(cat "$work/apt-get.calls")"; failures=1; }
((failures)) && exit 1
echo "without root and sudo: a message and exit 1"
