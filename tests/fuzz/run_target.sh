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
# With TAVIK_FUZZ_KEEP_GOING=1 the run goes on after a finding (in a child
# process, so every input that finds something is kept) until its time is
# up. Every path handed to the target is absolute: the targets change their
# working directory while an input runs.
set -eu

binary=$1
name=$2
work=$3
seconds=$4
here=$(cd "$(dirname "$0")" && pwd)
seeds=$here/corpus/$name

binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
mkdir -p "$work"
work=$(cd "$work" && pwd)
if [ $# -ge 5 ]; then
  corpus=$5
else
  corpus=$work/corpus
  rm -rf "$corpus"  # a run of its own starts from the seeds alone
fi
rm -rf "$work/artifacts"
mkdir -p "$corpus" "$work/artifacts"
corpus=$(cd "$corpus" && pwd)
if [ ! -d "$seeds" ]; then
  echo "fuzz $name: no seed corpus at $seeds" >&2
  exit 1
fi

# Defaults that every target shares, then the target's own flags.
set -- -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/"
if [ "${TAVIK_FUZZ_KEEP_GOING:-0}" = 1 ]; then
  set -- "$@" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1
fi
if [ -f "$here/$name.options" ]; then
  for flag in $(sed -e 's/#.*//' "$here/$name.options"); do
    set -- "$@" "-$flag"
  done
fi

log=$work/log
status=0
rm -rf "$work/tmp"
mkdir -p "$work/tmp"
(
  cd "$work"
  # The fuzzer's own scratch files stay where the target may write.
  TMPDIR=$work/tmp \
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1} \
    "$binary" "$@" "$corpus" "$seeds"
) >"$log" 2>&1 || status=$?

found=$(ls "$work/artifacts")
if [ "$status" -eq 0 ] && [ -z "$found" ] && ! grep -q "ERROR: \|fuzz finding:\|runtime error:" "$log"; then
  summary=$(grep -E '^(Done|stat::number_of_executed_units)' "$log" | tr '\n' ' ')
  echo "fuzz $name: nothing found in ${seconds}s ($summary)"
  exit 0
fi

echo "fuzz $name: FOUND A FAULT (exit status $status); the end of its log ($log):" >&2
tail -n 80 "$log" >&2
for artifact in "$work"/artifacts/*; do
  [ -e "$artifact" ] || continue
  echo "fuzz $name: input kept as $artifact" >&2
  echo "  run it again with: $binary '$artifact'" >&2
done
[ "$status" -ne 0 ] || status=1
exit "$status"
