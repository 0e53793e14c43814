#!/usr/bin/env bash
# Measures CI as it runs on a submission: a fresh clone of a commit, alone on
# two cores, no compiler cache. Prints each phase's line ("phase: NAME WALLs
# (cpu USERs user, SYSs sys)") and the total; keeps the whole log.
#
#   bench/ci/fresh_clone_ci.sh [COMMIT] [CORES]
#
# COMMIT defaults to main, CORES to 0,1 (taskset's list). Run it on a quiet
# machine: every other process takes time from the two cores' neighbours
# (memory, caches), and the figures move with the load.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && git rev-parse --show-toplevel)
commit=${1:-main}
cores=${2:-0,1}
work=$(mktemp -d /tmp/ztp-ci-XXXXXX)
git clone -q --no-local "$repo" "$work/tree"
git -C "$work/tree" checkout -q "$commit"
log=$work/ci.log
echo "fresh clone of $(git -C "$work/tree" rev-parse --short HEAD) in $work/tree, cores $cores; log $log"
start=$SECONDS
status=0
(cd "$work/tree" && CI=true CCACHE_DISABLE=1 taskset -c "$cores" bash .ci/run </dev/null) >"$log" 2>&1 || status=$?
grep -E '^phase: |tests passed|^flaky: ' "$log" || true
echo "total: $((SECONDS - start))s, status $status"
exit $status
