#!/usr/bin/env bash
# Prints how many test processes to run side by side: one per core, but no
# more than the memory available to this build (scripts/build-memory.sh:
# the machine's and its control group's) holds at MIB_PER_JOB MiB each, and
# at least one.
#
#   scripts/test-jobs.sh MIB_PER_JOB
set -euo pipefail
per_job=${1:?usage: $0 MIB_PER_JOB}
cores=$(nproc)
available_mib=$(bash "$(dirname "$0")/build-memory.sh")
by_memory=$(( available_mib / per_job ))
jobs=$(( cores < by_memory ? cores : by_memory ))
echo $(( jobs < 1 ? 1 : jobs ))
