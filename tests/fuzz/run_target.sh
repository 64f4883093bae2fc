#!/bin/sh
# Runs one fuzz target for a number of seconds:
#
#   sh tests/fuzz/run_target.sh BINARY NAME WORKDIR SECONDS [CORPUS]
#
# The seeds in tests/fuzz/corpus/NAME are read and never written; inputs
# that reach new code go to CORPUS (kept from run to run), or without it to
# WORKDIR/corpus (emptied first, so the run starts from the seeds). An input
# that crashes, trips a sanitizer, leaks, runs out of memory or times out
# goes to WORKDIR/artifacts/. The exit status is 0 when nothing was found.
# With TAVIK_FUZZ_KEEP_GOING=1 the fuzzer starts again after a finding until
# the time is up, so that every finding of a long run is kept. Every path
# handed to the target is absolute: the targets change their working
# directory while an input runs.
set -eu

binary=$1
name=$2
work=$3
seconds=$4
here=$(cd "$(dirname "$0")" && pwd)
seeds=$here/corpus/$name
if [ ! -d "$seeds" ]; then
  echo "fuzz $name: no seed corpus at $seeds" >&2
  exit 1
fi

binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
mkdir -p "$work"
work=$(cd "$work" && pwd)
if [ $# -ge 5 ]; then
  corpus=$5
else
  corpus=$work/corpus
  rm -rf "$corpus"  # a run of its own starts from the seeds alone
fi
rm -rf "$work/artifacts" "$work/tmp"
mkdir -p "$corpus" "$work/artifacts" "$work/tmp"
corpus=$(cd "$corpus" && pwd)
log=$work/log
: >"$log"

# The target's own flags (NAME.options: one flag=value a line).
flags=""
if [ -f "$here/$name.options" ]; then
  flags=$(sed -e 's/#.*//' "$here/$name.options")
fi

# Runs the fuzzer for $1 seconds, adding to the log; its exit status.
fuzz_for() {
  set -- -max_total_time="$1" -timeout=20 -rss_limit_mb=3072 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/"
  for flag in $flags; do
    set -- "$@" "-$flag"
  done
  (
    cd "$work"
    # The fuzzer's own scratch files stay where the target may write.
    TMPDIR=$work/tmp \
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1} \
      "$binary" "$@" "$corpus" "$seeds"
  ) >>"$log" 2>&1
}

now() { date +%s; }
end=$(( $(now) + seconds ))
status=0
runs=0
while :; do
  left=$(( end - $(now) ))
  [ "$runs" -eq 0 ] || [ "$left" -gt 0 ] || break
  [ "$left" -gt 0 ] || left=1
  runs=$((runs + 1))
  fuzz_for "$left" || status=$?
  [ "$status" -ne 0 ] || break
  [ "${TAVIK_FUZZ_KEEP_GOING:-0}" = 1 ] || break
done

# Inputs that only ran slowly (libFuzzer keeps them as slow-unit-*) are
# named, not counted as findings.
for slow in "$work"/artifacts/slow-unit-*; do
  if [ -e "$slow" ]; then echo "fuzz $name: a slow input (no fault): $slow"; fi
done
found=$(ls "$work/artifacts" | grep -v '^slow-unit-' || true)
if [ "$status" -eq 0 ] && [ -z "$found" ] && ! grep -q "ERROR: \|fuzz finding:\|runtime error:" "$log"; then
  summary=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{n += $2} END {print n}')
  echo "fuzz $name: nothing found in ${seconds}s ($summary inputs run)"
  exit 0
fi

echo "fuzz $name: FOUND A FAULT; the end of its log ($log):" >&2
tail -n 80 "$log" >&2
for artifact in "$work"/artifacts/*; do
  case $artifact in */slow-unit-*) continue ;; esac
  [ -e "$artifact" ] || continue
  echo "fuzz $name: input kept as $artifact" >&2
  echo "  run it again with: $binary '$artifact'" >&2
done
[ "$status" -ne 0 ] || status=1
exit "$status"
