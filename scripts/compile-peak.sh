#!/usr/bin/env bash
# A compiler launcher that records each run's peak memory, for sizing the
# compile pools (cmake/CompilePools.cmake). Chain it before ccache, in a
# tree configured with an empty cache so that every run really compiles:
#
#   CCACHE_DIR=$(mktemp -d) cmake -S . -B build-measure -G Ninja \
#     "-DCMAKE_CXX_COMPILER_LAUNCHER=$PWD/scripts/compile-peak.sh;$PWD/peaks.log;ccache" \
#     "-DCMAKE_CXX_LINKER_LAUNCHER=$PWD/scripts/compile-peak.sh;$PWD/peaks.log"
#   cmake --build build-measure
#   scripts/compile-peak-report.py peaks.log
#
# Each run appends one line to LOG: peak resident KiB (of the run and its
# children, as wait4 reports it), wall seconds, the output file.
set -uo pipefail
log=${1:?usage: $0 LOG COMMAND...}
shift
out=""
prev=""
for arg in "$@"; do
  [ "$prev" = "-o" ] && out=$arg
  prev=$arg
done
record=$(mktemp)
/usr/bin/time -f "%M %e" -o "$record" "$@"
status=$?
# One write of one short line: lines of runs that end together never mix.
echo "$(tail -n 1 "$record") $out" >> "$log"
rm -f "$record"
exit $status
