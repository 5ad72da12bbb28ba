#!/bin/sh
# The script engine against tclsh on the same counting loop: 1,000,000 rounds of
# COMPUTE/IF/GOTO in quarnscr, the same loop at the top level of tclsh, and (for scale) the
# loop inside a Tcl procedure, which Tcl byte-compiles. Each program runs RUNS times as a
# whole process; the medians and the ratio tclsh / quarnscr are printed (above 1 means quarnscr
# is faster).
# Usage: bench/script_vs_tcl.sh BUILD_DIR [RUNS]
set -eu
build=${1:?usage: $0 BUILD_DIR [RUNS]}
runs=${2:-7}
build=$(cd "$build" && pwd)
quarnscr="$build/tools/quarnscr/quarnscr"
command -v tclsh >/dev/null 2>&1 || { echo "tclsh is missing (scripts/bootstrap installs tcl)" >&2; exit 1; }
[ -x "$quarnscr" ] || { echo "no $quarnscr: build the quarnscr target first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'VARSET K 0\n:LOOP\nCOMPUTE K = K + 1\nIF K < 1000000 GOTO "LOOP"\n' >"$work/loop.ss"
printf 'set k 0; while {$k < 1000000} { set k [expr {$k + 1}] }\n' >"$work/loop.tcl"
printf 'proc loop {} { set k 0; while {$k < 1000000} { set k [expr {$k + 1}] } }; loop\n' >"$work/proc.tcl"

# Milliseconds of one whole run of the command line given.
run_ms() {
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

median() {
  sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

median_ms() {
  i=0
  while [ "$i" -lt "$runs" ]; do
    run_ms "$@"
    i=$((i + 1))
  done | median
}

cd "$work"
q=$(median_ms "$quarnscr" --headless --virtual-clock loop.ss)
t=$(median_ms tclsh loop.tcl)
p=$(median_ms tclsh proc.tcl)
printf 'quarnscr COMPUTE/IF/GOTO loop   %6d ms\n' "$q"
printf 'tclsh top-level while loop      %6d ms\n' "$t"
printf 'tclsh loop in a procedure       %6d ms\n' "$p"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
printf 'tclsh / quarnscr                %9s  (target at least 1.5)\n' "$(ratio "$t" "$q")"
printf 'quarnscr / tclsh procedure      %9s  (moonshot at most 4)\n' "$(ratio "$q" "$p")"
