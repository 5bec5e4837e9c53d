#!/usr/bin/env bash
# Fuzzes the parsers of outside input with libFuzzer, under the address and undefined-behaviour
# sanitizers, in a build of its own (build-fuzz/, or $QV_FUZZ_BUILD_DIR).
#
#   scripts/fuzz.sh [-j jobs] [target] [seconds]
#
# Without a target every one runs; each runs for `seconds` (60 by default), starting from its
# seeds, and with -j that many run at once (one by default). What a run learns is kept in
# build-fuzz/corpus/<target>/ for the next run; inputs that crash, hang or leak are written to
# build-fuzz/findings/<target>/. Each target's output goes to build-fuzz/logs/<target>.log and is
# shown when it ends; a table of every target's figures (inputs run, inputs per second, edges
# covered, corpus size) follows. Fails when any target found a fault.
# Targets: the fuzz_* programs (their names without the prefix), listed by `scripts/fuzz.sh list`.
# CI (.ci/run) runs every target for a minute, as many at once as there are cores.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QV_FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=1
if [ "${1:-}" = -j ]; then
  jobs=${2:?-j needs a number}
  shift 2
fi
target=${1:-all}
seconds=${2:-60}

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON >/dev/null
fi
cmake --build "$build" --target qv_fuzz_targets

targets=()
for seeds in "$build"/fuzz/*.seeds; do targets+=("$(basename "$seeds" .seeds)"); done
if [ "$target" = list ]; then
  printf '%s\n' "${targets[@]}"
  exit 0
fi
if [ "$target" != all ]; then
  if [ ! -f "$build/fuzz/$target.seeds" ]; then
    echo "no fuzz target '$target'; there are: ${targets[*]}" >&2
    exit 2
  fi
  targets=("$target")
fi

export QT_QPA_PLATFORM=offscreen
# Targets write each input to a file and the savers flush theirs to the disk: a folder in memory
# keeps that from setting the pace.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
logs="$build/logs"
mkdir -p "$logs"

# The memory a target may take. Those that decode TIFF pages get little: a page is refused when
# its data cannot fill what it declares, so that a decoder never takes more than a picture of the
# targets' largest size (fuzz::kMaxPixels) needs, some 250 MB beside what the fuzzer keeps, in
# one allocation (-malloc_limit_mb) or in all (-rss_limit_mb). A page of 200 bytes that declared
# 32-bit CMYK in planes of that size took 950 MB. The TIFF layer's target keeps more of a page
# alive at once (its loads at two scales and as a stored image), so it gets a little more.
memory_limits() {
  case $1 in
    bitmap_files|fax_raw) echo "-malloc_limit_mb=256 -rss_limit_mb=768" ;;
    tiff_file) echo "-malloc_limit_mb=256 -rss_limit_mb=1024" ;;
    *) echo "-rss_limit_mb=2048" ;;
  esac
}

# Runs one target into its log; its exit status is the fuzzer's.
fuzz_one() {
  local name=$1 corpus="$build/corpus/$1" findings="$build/findings/$1" limits
  read -ra limits <<<"$(memory_limits "$1")"
  mkdir -p "$corpus" "$findings"
  # libFuzzer writes what it learns into its first corpus folder: the seeds are copied there, so
  # that seed folders in the source tree stay as they are.
  while IFS= read -r seed; do
    [ -n "$seed" ] || continue
    if [ -d "$seed" ]; then
      find "$seed" -maxdepth 1 -type f -exec cp -n {} "$corpus/" \;
    elif [ -f "$seed" ]; then
      cp -n "$seed" "$corpus/"
    else
      echo "warning: seed $seed of $name is missing"
    fi
  done < "$build/fuzz/$name.seeds"
  "$build/fuzz/fuzz_$name" "$corpus" -max_total_time="$seconds" -timeout=10 "${limits[@]}" \
    -artifact_prefix="$findings/" -print_final_stats=1
}

# Shows a finished target's log and notes a fault.
failed=0
declare -A outcome=()
report() {
  local name=$1 status=$2
  echo "== fuzz_$name for ${seconds} s"
  cat "$logs/$name.log"
  outcome[$name]=clean
  if [ "$status" -ne 0 ]; then
    echo "fuzz_$name found a fault: see $build/findings/$name/" >&2
    outcome[$name]=FAULT
    failed=1
  fi
}

declare -A running=()
# Waits for any running target and reports it.
reap() {
  local pid status=0
  wait -n -p pid "${!running[@]}" || status=$?
  report "${running[$pid]}" "$status"
  unset "running[$pid]"
}
for name in "${targets[@]}"; do
  while [ ${#running[@]} -ge "$jobs" ]; do reap; done
  fuzz_one "$name" >"$logs/$name.log" 2>&1 &
  running[$!]=$name
done
while [ ${#running[@]} -gt 0 ]; do reap; done

# The figures of each run, from libFuzzer's last status line and final statistics.
printf '\n%-28s %12s %10s %8s %8s  %s\n' target inputs inputs/s edges corpus result
for name in "${targets[@]}"; do
  log="$logs/$name.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n1)
  status=$(grep -E '^#[0-9]+' "$log" | tail -n1 || true)
  edges=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$status")
  corpus=$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$status")
  printf '%-28s %12s %10s %8s %8s  %s\n' "$name" "${runs:--}" "${rate:--}" "${edges:--}" "${corpus:--}" "${outcome[$name]}"
done
exit $failed
