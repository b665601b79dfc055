#!/usr/bin/env bash
# The package version of a build from a git history: above the release and growing with every
# commit (whatever zone each was committed in), the release's own at its tag and without git.
# Debian's own comparison decides what is above, as apt does when a new build is installed over an
# older one.
#   check_package_version.sh <source folder> <release version>
set -uo pipefail
source=$1 release=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

version_of() { cmake -DSOURCE="$1" -DRELEASE="$release" -P "$source/cmake/PackageVersion.cmake" 2>&1 >/dev/null | tail -n 1; }
# commit <date>: a commit of the repository at that committer date.
commit() {
  echo "$1" >>"$work/repo/file"
  git -C "$work/repo" add file
  GIT_COMMITTER_DATE="$1" GIT_AUTHOR_DATE="$1" git -C "$work/repo" commit -q -m "at $1"
}
above() { dpkg --compare-versions "$1" gt "$2" || fail "$1 does not sort above $2"; }

mkdir "$work/repo"
git -C "$work/repo" init -q
git -C "$work/repo" config user.email test@example.org
git -C "$work/repo" config user.name test

# 05:00 in UTC, written in a zone east of it.
commit "2026-12-16T10:00:00+05:00"
first=$(version_of "$work/repo")
hash=$(git -C "$work/repo" rev-parse --short=7 HEAD)
[ "$first" = "$release+git20261216050000.$hash" ] || fail "first commit: $first, not $release+git20261216050000.$hash"
above "$first" "$release"

# One second later, written in a zone west of UTC: its local time is the earlier one.
commit "2026-12-16T00:00:01-05:00"
second=$(version_of "$work/repo")
above "$second" "$first"

# At a release tag the release's own version; the next commit sorts above it again.
git -C "$work/repo" tag "v$release"
tagged=$(version_of "$work/repo")
[ "$tagged" = "$release" ] || fail "at tag v$release: $tagged"
commit "2026-12-16T06:00:00+00:00"
after=$(version_of "$work/repo")
above "$after" "$tagged"

# Without git (an unpacked tarball): the release.
mkdir "$work/tarball"
cp "$work/repo/file" "$work/tarball/"
plain=$(version_of "$work/tarball")
[ "$plain" = "$release" ] || fail "without git: $plain"

echo "versions: $first < $second; tag $tagged < $after; no git $plain"
((failures)) && exit 1
echo "package versions grow with the commits"
