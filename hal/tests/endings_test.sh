#!/usr/bin/env bash
# Every bad ending of a run program gives a clear message and a status other than 0, and leaves no
# emulator behind.
#
#   endings_test.sh PROGRAM IMAGE_FILE [OPTION...]
set -u
program=$1 image=$2 options=("${@:3}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

wrong() {
  echo "WRONG: $*"
  cat "$scratch/output"
  failures=$((failures + 1))
}

run() {
  "$program" "${options[@]}" "$@" >"$scratch/output" 2>&1
}

# expect_failure MESSAGE [OPTION...]
expect_failure() {
  if run "${@:2}"; then wrong "status 0 where \"$1\" was due"; fi
  grep -qE -- "$1" "$scratch/output" || wrong "no \"$1\""
}

# The emulator shares the run's output, so that reaches its end only when both are gone. If one
# stays behind, this hangs until the test's time is up.
# expect_clean_end SIGNAL MESSAGE
expect_clean_end() {
  local runner
  mkfifo "$scratch/$1"
  PROBE_JOB=endless "$program" "${options[@]}" >"$scratch/$1" 2>&1 &
  runner=$!
  {
    read -r _booted
    kill "-$1" $runner
    cat >"$scratch/output"
  } <"$scratch/$1"
  if wait $runner; then wrong "status 0 after SIG$1"; fi
  [[ $(<"$scratch/output") == *"$2"* ]] || wrong "no \"$2\" after SIG$1"
}

run || wrong "a good run failed"
PROBE_JOB=wrong expect_failure 'second job .* WRONG'
PROBE_JOB=abort expect_failure 'GiveUp.* at probe.cpp'
expect_failure 'not expected: --frobnicate' --frobnicate

expect_failure 'cannot open the image .*/probe\.' --images "$scratch"
for size in 0 100 $(($(stat -c %s "$image") - 1)); do
  head -c "$size" "$image" >"$scratch/${image##*/}"
  expect_failure 'is truncated' --images "$scratch"
done

if [[ ${SANITIZED:-} == ON ]]; then
  PROBE_JOB=use-after-free expect_failure 'AddressSanitizer: use-after-poison'
fi

expect_clean_end INT 'the run was interrupted'
expect_clean_end KILL '' 2>/dev/null  # The shell would announce the kill.

((failures == 0))
