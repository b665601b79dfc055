#!/usr/bin/env bash
# Builds every libFuzzer target under fuzz/ in a separate clang build with the address and
# undefined-behaviour sanitizers, then runs each for a bounded time. Exits non-zero when any target
# finds a crash, a leak or a time-out; the reproducer stays in <build>/fuzz-artifacts/<target>/.
#
# Environment (all optional):
#   FUZZ_SECONDS     run time per target in seconds (default: FUZZ_TOTAL_SECONDS shared out evenly)
#   FUZZ_TOTAL_SECONDS  run time of all targets together when FUZZ_SECONDS is not given (default 280)
#   FUZZ_RSS_MB      memory limit per target in MB (default 2048)
#   FUZZ_TIMEOUT     seconds one input may take (default 10)
#   FUZZ_MAX_LEN     longest input in bytes (default 12000)
#   FUZZ_BUILD_DIR   build folder (default build-fuzz beside this folder)
#   FUZZ_JOBS        parallel build jobs (default: QUORVEL_JOBS, else all cores)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
total="${FUZZ_TOTAL_SECONDS:-280}"
rss="${FUZZ_RSS_MB:-2048}"
timeout="${FUZZ_TIMEOUT:-10}"
max_len="${FUZZ_MAX_LEN:-12000}"
jobs="${FUZZ_JOBS:-${QUORVEL_JOBS:-$(nproc 2>/dev/null || echo 2)}}"

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
  -DQUORVEL_FUZZ=ON -DQUORVEL_TESTS=OFF -DQUORVEL_SANITIZE=ON
cmake --build "$build" --target fuzz_targets -j "$jobs"

listing="$build/fuzz_targets.txt"
if [ ! -s "$listing" ]; then
  echo "run.sh: no fuzz targets" >&2
  exit 0
fi

count="$(grep -c . "$listing")"
seconds="${FUZZ_SECONDS:-$((total / count))}"
((seconds >= 1)) || seconds=1

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
# The file targets save through the suite's atomic writer, which syncs every file to disk; in memory
# that costs nothing, so they run at a useful speed.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

failed=0
while IFS=$'\t' read -r name exe folder; do
  [ -n "$name" ] || continue
  work="$build/fuzz-corpus/$name"
  artifacts="$build/fuzz-artifacts/$name/"
  mkdir -p "$work" "$artifacts"
  args=(-max_total_time="$seconds" -rss_limit_mb="$rss" -timeout="$timeout" -max_len="$max_len"
        -print_final_stats=1 -artifact_prefix="$artifacts")
  [ -f "$folder/$name.dict" ] && args+=(-dict="$folder/$name.dict")
  dirs=("$work")
  # Seeds: <folder>/corpus/<target>/ where a folder holds several targets, else <folder>/corpus/.
  if [ -d "$folder/corpus/$name" ]; then dirs+=("$folder/corpus/$name")
  elif [ -d "$folder/corpus" ]; then dirs+=("$folder/corpus"); fi
  echo "== $name: ${seconds}s"
  set +e
  # Every seed whole first: the timed run cuts inputs at max_len, and some seeds are large on purpose.
  seeds=()
  for d in "${dirs[@]:1}"; do while IFS= read -r -d '' f; do seeds+=("$f"); done < <(find "$d" -type f -print0); done
  status=0
  if ((${#seeds[@]})); then
    "$exe" -rss_limit_mb="$rss" -timeout="$timeout" "${seeds[@]}" > "$build/fuzz-$name.log" 2>&1
    status=$?
  fi
  if [ "$status" -eq 0 ]; then
    "$exe" "${args[@]}" "${dirs[@]}" >> "$build/fuzz-$name.log" 2>&1
    status=$?
  fi
  set -e
  grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|stat::|==[0-9]+==ERROR|SUMMARY|Test unit written|artifact_prefix)' "$build/fuzz-$name.log" || true
  if [ "$status" -ne 0 ]; then
    echo "== $name FAILED (exit $status); reproducer(s):" >&2
    ls -1 "$artifacts" >&2 || true
    # What went wrong, from the first report line on.
    awk '/==[0-9]+==( |)ERROR|^terminate called|^SUMMARY|runtime error/ { on = 1 } on && n++ < 60' "$build/fuzz-$name.log" >&2 || true
    echo "   full log: $build/fuzz-$name.log" >&2
    failed=1
  else
    echo "== $name: clean"
  fi
done < "$listing"
exit "$failed"
