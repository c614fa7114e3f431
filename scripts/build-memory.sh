#!/usr/bin/env bash
# Prints the memory, in MiB, that a build started now may use: what the
# kernel reports available, and no more than the limits of the control
# groups this process runs in (cgroup v2 memory.max, v1
# memory.limit_in_bytes) leave free, at every level up to the root.
set -euo pipefail
avail_kib=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo)
best=$(( avail_kib / 1024 ))
limit_free() {  # $1 limit file, $2 usage file: free MiB under that limit, or nothing
  local limit usage
  [ -r "$1" ] && [ -r "$2" ] || return 0
  limit=$(cat "$1"); usage=$(cat "$2")
  [ "$limit" = max ] && return 0
  [ "$limit" -ge $(( 1 << 60 )) ] && return 0
  echo $(( (limit - usage) / 1048576 ))
}
while IFS=: read -r _ controllers path; do
  case "$controllers" in
    "") root=/sys/fs/cgroup; [ -e $root/cgroup.controllers ] || root=/sys/fs/cgroup/unified
        limit_name=memory.max; usage_name=memory.current ;;
    *memory*) root=/sys/fs/cgroup/memory; limit_name=memory.limit_in_bytes; usage_name=memory.usage_in_bytes ;;
    *) continue ;;
  esac
  dir=$root$path
  while [ "${#dir}" -ge "${#root}" ]; do
    free=$(limit_free "$dir/$limit_name" "$dir/$usage_name")
    if [ -n "$free" ] && [ "$free" -lt "$best" ]; then best=$free; fi
    [ "$dir" = "$root" ] && break
    dir=$(dirname "$dir")
  done
done < /proc/self/cgroup
echo $(( best < 0 ? 0 : best ))
