#!/usr/bin/env bash
# Builds the programs and photographs each one under a virtual X display into
# docs/screenshots/<program>.png.
#   tools/screenshots.sh [brenholt|vondrel|pelcora|istrane ...]     (default: all four)
# Every program runs in a temporary home, so no settings of the user are read or changed. vondrel
# gets a stored site with automatic location off and asks a forecast server on 127.0.0.1 that
# answers with fixed conditions: nothing leaves the machine. Needs Xvfb, ImageMagick's import,
# xwininfo (x11-utils) and python3, all in ./quorvel's package list.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUORVEL_SCREENSHOT_BUILD_DIR:-$here/build-screenshots}"
out="$here/docs/screenshots"
port="${QUORVEL_SCREENSHOT_PORT:-47613}"
settle="${QUORVEL_SCREENSHOT_SETTLE:-2}"

programs=("$@")
((${#programs[@]})) || programs=(brenholt vondrel pelcora istrane)
for p in "${programs[@]}"; do
  case "$p" in brenholt|vondrel|pelcora|istrane) ;; *) echo "unknown program: $p" >&2; exit 2;; esac
done

tmp="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$tmp"
}
trap cleanup EXIT

# A separate build whose outside addresses all point at the local server.
local_url="http://127.0.0.1:$port"
cmake -S "$here" -B "$build" -G Ninja -DQUORVEL_TESTS=OFF \
  -DQUORVEL_FORECAST_URL="$local_url" -DQUORVEL_IPGEO_URL_1="$local_url" \
  -DQUORVEL_IPGEO_URL_2="$local_url" -DQUORVEL_IPGEO_URL_3="$local_url" >/dev/null
cmake --build "$build" --target "${programs[@]}" -j "${QUORVEL_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# The forecast server: fixed conditions for the stored site, the clock of the reply's zone.
cat >"$tmp/forecast.py" <<'EOF'
import datetime, json, sys, zoneinfo
from http.server import BaseHTTPRequestHandler, HTTPServer

ZONE = "Europe/Zurich"

class Forecast(BaseHTTPRequestHandler):
    def do_GET(self):
        now = datetime.datetime.now(zoneinfo.ZoneInfo(ZONE)).replace(minute=0, second=0, microsecond=0)
        reply = {
            "latitude": 46.94, "longitude": 7.44, "timezone": ZONE,
            "current": {
                "time": now.strftime("%Y-%m-%dT%H:%M"),
                "temperature_2m": 3.4, "relative_humidity_2m": 81, "dew_point_2m": 0.5,
                "pressure_msl": 1021.6, "surface_pressure": 952.3, "cloud_cover": 12,
                "wind_speed_10m": 6.8, "wind_direction_10m": 225, "weather_code": 1,
            },
            "hourly": {"pressure_msl": [1019.2, 1019.6, 1020.1, 1020.4, 1020.9, 1021.3, 1021.6]},
        }
        body = json.dumps(reply).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass

HTTPServer(("127.0.0.1", int(sys.argv[1])), Forecast).serve_forever()
EOF
python3 "$tmp/forecast.py" "$port" &
pids+=($!)

Xvfb -displayfd 3 -screen 0 1600x1200x24 -br -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
for _ in $(seq 50); do
  [ -s "$tmp/display" ] && break
  sleep 0.1
done
[ -s "$tmp/display" ] || { cat "$tmp/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$tmp/display")"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

# Geometry "WxH+X+Y" of the program's largest visible top-level window, or nothing.
window_geometry() {
  local id best="" area=0 w h x y
  for id in $(xwininfo -root -children 2>/dev/null | awk -v c="(\"$1\" " 'index($0, c) { print $1 }'); do
    local info
    info="$(xwininfo -id "$id" 2>/dev/null)" || continue
    grep -q "Map State: IsViewable" <<<"$info" || continue
    w=$(awk '/^ *Width:/ { print $2 }' <<<"$info")
    h=$(awk '/^ *Height:/ { print $2 }' <<<"$info")
    x=$(awk '/Absolute upper-left X:/ { print $4 }' <<<"$info")
    y=$(awk '/Absolute upper-left Y:/ { print $4 }' <<<"$info")
    if ((w * h > area)); then
      area=$((w * h))
      best="${w}x${h}+${x}+${y}"
    fi
  done
  echo "$best"
}

mkdir -p "$out"
for p in "${programs[@]}"; do
  home="$tmp/home-$p"
  mkdir -p "$home/Documents"
  mkdir -p -m 700 "$home/.run"
  if [ "$p" = vondrel ]; then
    mkdir -p "$home/Documents/Quorvel/vondrel"
    cat >"$home/Documents/Quorvel/vondrel/vondrel_config.json" <<'EOF'
{
  "latitude": "46.9480",
  "longitude": "7.4474",
  "refresh_minutes": 60,
  "units": "metric",
  "auto_location": false,
  "allow_ip_fallback": false,
  "always_on_top": true,
  "autostart": false,
  "window_x": 40,
  "window_y": 40
}
EOF
  fi
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/.run" TZ=Europe/Zurich \
    "$build/bin/$p" >"$tmp/$p.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  geometry=""
  for _ in $(seq 100); do
    geometry="$(window_geometry "$p")"
    [ -n "$geometry" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$geometry" ]; then
    cat "$tmp/$p.log" >&2
    echo "$p showed no window" >&2
    exit 1
  fi
  sleep "$settle"  # fade-in, first refresh
  geometry="$(window_geometry "$p")"
  import -silent -window root -crop "$geometry" +repage "$out/$p.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$out/$p.png ($geometry)"
done
