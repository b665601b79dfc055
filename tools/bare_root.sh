#!/usr/bin/env bash
# A bare Debian 12 to try the suite's commands in, as a new user's machine would be.
#   tools/bare_root.sh make ROOT          debootstrap --variant=minbase bookworm into ROOT, with the
#                                         archive this machine's apt uses (updates and security too)
#   tools/bare_root.sh run ROOT CMD...    clone this checkout's HEAD into ROOT/root/quorvel (once) and
#                                         run CMD there as root, with /proc, /sys and /dev bound
# Run as root, with ROOT outside any git tree. A root is spoilt by what it installs: make one, keep
# it as it is and try each command in a copy (cp -a ROOT COPY). CMD's output goes to the terminal;
# apt-get says there how many packages it installs and how much it downloads.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() { echo "usage: $0 make ROOT | $0 run ROOT CMD..." >&2; exit 2; }

# The first archive URI apt's sources give for a suite ("bookworm" or "bookworm-security"), or the
# fallback when none does.
archive_for() {
  local suite="$1" fallback="$2" uri=""
  if compgen -G "/etc/apt/sources.list.d/*.sources" >/dev/null; then
    uri="$(awk -v want="$suite" '
      /^URIs:/ { uris = $2 }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == want && uris != "") { print uris; exit } }
      /^$/ { uris = "" }' /etc/apt/sources.list.d/*.sources)"
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri="$(sed -e 's/\[[^]]*\]//' /etc/apt/sources.list |
      awk -v want="$suite" '$1 == "deb" && $3 == want { print $2; exit }')"
  fi
  echo "${uri:-$fallback}"
}

[ "$(id -u)" -eq 0 ] || { echo "$0: debootstrap and chroot need root" >&2; exit 1; }
[ $# -ge 2 ] || usage
command="$1" root="$2"
shift 2

case "$command" in
  make)
    command -v debootstrap >/dev/null || { echo "$0: needs debootstrap (apt-get install debootstrap)" >&2; exit 1; }
    [ ! -e "$root" ] || { echo "$0: $root exists already" >&2; exit 1; }
    main="$(archive_for bookworm http://deb.debian.org/debian)"
    security="$(archive_for bookworm-security http://deb.debian.org/debian-security)"
    debootstrap --variant=minbase bookworm "$root" "$main"
    cat >"$root/etc/apt/sources.list" <<EOF
deb $main bookworm main
deb $main bookworm-updates main
deb $security bookworm-security main
EOF
    echo "bare root: $root"
    ;;
  run)
    [ $# -ge 1 ] || usage
    [ -x "$root/usr/bin/apt-get" ] || { echo "$0: $root is no root made by '$0 make'" >&2; exit 1; }
    if [ ! -d "$root/root/quorvel" ]; then
      git clone --quiet "$here" "$root/root/quorvel"
    fi
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    mounted=()
    cleanup() {
      local i
      for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" || true; done
    }
    trap cleanup EXIT
    for m in proc sys dev dev/pts; do
      mount --bind "/$m" "$root/$m"
      mounted+=("$root/$m")
    done
    # A login's environment, not this shell's: no variable of this machine leaks in.
    env -i HOME=/root TERM="${TERM:-dumb}" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      QUORVEL_JOBS="${QUORVEL_JOBS:-}" LANG=C.UTF-8 \
      chroot "$root" /bin/bash -c 'cd /root/quorvel && exec "$@"' bash "$@"
    ;;
  *) usage ;;
esac
