#!/usr/bin/env bash
# Rebuilds each program's .ico from the drawing beside it: rsvg-convert renders the sizes on black,
# ImageMagick packs them into one icon file.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
for name in brenholt vondrel pelcora istrane; do
  sizes=()
  for s in 256 128 64 48 32 16; do
    rsvg-convert -w "$s" -h "$s" -b black "$name.svg" -o "$tmp/${name}_$s.png"
    sizes+=("$tmp/${name}_$s.png")
  done
  convert "${sizes[@]}" "$name.ico"
done
