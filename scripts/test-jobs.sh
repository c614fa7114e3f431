#!/usr/bin/env bash
# Prints how many test processes to run side by side: one per core, but no
# more than the available memory holds at MIB_PER_JOB MiB each, and at
# least one.
#
#   scripts/test-jobs.sh MIB_PER_JOB
set -euo pipefail
per_job=${1:?usage: $0 MIB_PER_JOB}
cores=$(nproc)
available_kib=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo)
by_memory=$(( available_kib / 1024 / per_job ))
jobs=$(( cores < by_memory ? cores : by_memory ))
echo $(( jobs < 1 ? 1 : jobs ))
