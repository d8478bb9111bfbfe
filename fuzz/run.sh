#!/bin/sh
# Builds every fuzz target with clang's libFuzzer and fuzzes each for a while.
#   fuzz/run.sh [seconds per target] [target ...]   (default 300 s, all targets)
# FUZZ_OUT: build and work folder (default build-fuzz); FUZZ_JOBS: targets run at
# once (default 4). Each target grows its corpus in $FUZZ_OUT/work/<target>/ from
# the seeds in fuzz/corpus/<target>/; a crash or broken invariant leaves its input
# in $FUZZ_OUT/work/<target>/artifacts/ and its log in $FUZZ_OUT/work/<target>.log.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${FUZZ_OUT:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-4}
seconds=${1:-300}
[ $# -gt 0 ] && shift
targets=${*:-$(cd "$here/corpus" && ls)}
# The targets that read a file write one per input (fuzz/scratch_folder.h): in
# memory when it can be, ten times faster than on disk for the cookie store.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

launcher=
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 \
         CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
  launcher="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
fi
# shellcheck disable=SC2086
cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DKELVA_FUZZ=ON -DKELVA_HEADLESS_ONLY=ON $launcher >/dev/null
cmake --build "$out" --target kelva_fuzz_targets -j"$jobs"

fuzz_one() {
  name=$1
  work="$out/work/$name"
  mkdir -p "$work/corpus" "$work/artifacts"
  status=0
  (cd "$work" && "$out/fuzz/$name" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" corpus "$here/corpus/$name") \
    >"$work.log" 2>&1 || status=$?
  # The last status line: runs, coverage (cov) and features (ft).
  line=$(grep -E '^#[0-9]+' "$work.log" | tail -n 1)
  echo "$name: exit $status: $line"
  return $status
}

failed=0
running=0
pids=
for name in $targets; do
  fuzz_one "$name" &
  pids="${pids:+$pids }$!"
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    # Waits for the oldest run before starting another.
    oldest=${pids%% *}
    wait "$oldest" || failed=1
    if [ "$pids" = "$oldest" ]; then pids=; else pids=${pids#* }; fi
    running=$((running - 1))
  fi
done
for pid in $pids; do wait "$pid" || failed=1; done
[ "$failed" -eq 0 ] || { echo "fuzz/run.sh: a target failed (see $out/work/*.log)"; exit 1; }
echo "fuzz/run.sh: all targets ran clean"
