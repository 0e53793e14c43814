#!/usr/bin/env bash
# Runs scripts/test in a scratch copy (WORK/tree) whose install, build and
# fuzz scripts, and whose cmake, ctest and clang++, are stand-ins that note
# what they are asked in a journal, and checks the run of SCENARIO:
#   pass                   every phase passes, in order;
#   normal-suite-fails     a case of the normal suite fails: its failure lines;
#   sanitized-suite-fails  a case of the sanitized suite fails without a
#                          sanitizer's report: its failure lines.
# Usage: test_script_run.sh SOURCE_ROOT WORK SCENARIO
set -u
source_root=$1
work=$2
scenario=$3
rm -rf "$work"
tree=$work/tree
mkdir -p "$tree/scripts" "$work/bin"
cp "$source_root/scripts/test" "$tree/scripts/test"
journal=$work/journal.txt
: >"$journal"

cat >"$tree/scripts/install-deps" <<'STAND_IN'
echo install >>"$JOURNAL"
STAND_IN
cat >"$tree/scripts/build" <<'STAND_IN'
echo "normal build" >>"$JOURNAL"
mkdir -p "$(dirname "$0")/../build"
STAND_IN
cat >"$tree/scripts/fuzz-smoke" <<'STAND_IN'
echo "fuzz smoke" >>"$JOURNAL"
STAND_IN
# cmake: a configure makes the folder's build.ninja; a build notes its folder,
# its arguments and its priority.
cat >"$work/bin/cmake" <<'STAND_IN'
#!/usr/bin/env bash
if [[ $1 == --build ]]; then
  dir=$(basename "$2")
  shift 2
  echo "build $dir start nice=$(ps -o ni= -p $$ | tr -d ' ') $*" >>"$JOURNAL"
  echo "build $dir end" >>"$JOURNAL"
  exit 0
fi
while [[ $# -gt 0 ]]; do
  if [[ $1 == -B ]]; then
    mkdir -p "$2" && touch "$2/build.ninja"
    echo "configure $(basename "$2")" >>"$JOURNAL"
  fi
  shift
done
exit 0
STAND_IN
# ctest: passes, or fails one case as the scenario says, leaving the logs a
# real run leaves.
cat >"$work/bin/ctest" <<'STAND_IN'
#!/usr/bin/env bash
dir=$(basename "$PWD")
echo "suite $dir start $*" >>"$JOURNAL"
mkdir -p Testing/Temporary
status=0
if [[ $FAIL_SUITE == "$dir" ]]; then
  printf '1:stand:Broken.Case\n' >Testing/Temporary/LastTestsFailed.log
  printf '%s\n' '1/3 Test: stand:Broken.Case' 'Output:' '----------' \
    'stand_in_test.cpp:12: Failure' 'Expected equality of these values:' '<end of output>' \
    >Testing/Temporary/LastTest.log
  printf '%s\n' '67% tests passed, 1 tests failed out of 3' '' 'The following tests FAILED:' \
    '	  1 - stand:Broken.Case (Failed)'
  status=8
else
  rm -f Testing/Temporary/LastTestsFailed.log
  echo "100% tests passed, 0 tests failed out of 3"
fi
echo "suite $dir end" >>"$JOURNAL"
exit $status
STAND_IN
printf '#!/bin/sh\n' >"$work/bin/clang++"
chmod +x "$work/bin/"*

fail_suite=""
case $scenario in
  normal-suite-fails) fail_suite=build ;;
  sanitized-suite-fails) fail_suite=build-sanitize ;;
esac
(cd "$tree" && PATH="$work/bin:$PATH" DISPLAY=:0 JOURNAL="$journal" FAIL_SUITE="$fail_suite" \
  ZTP_BUILD_DIR= ZTP_SANITIZE_BUILD_DIR= ZTP_TSAN_BUILD_DIR= \
  bash scripts/test) >"$work/out.txt" 2>&1
status=$?
echo "status $status"
cat "$work/out.txt"
echo "--- journal"
cat "$journal"

problem=""
# expect_line PATTERN: some line of the output matches PATTERN (extended).
expect_line() { grep -qE -- "$1" "$work/out.txt" || problem="$problem no line [$1];"; }
phases=$(sed -n 's/^phase: \(.*\) [0-9]*s (cpu .*/\1/p' "$work/out.txt" | paste -sd, -)
case $scenario in
  pass)
    [[ $status -eq 0 ]] || problem="$problem status $status;"
    want="install,normal build,sanitized build,fuzz smoke,sanitized suite,thread sanitizer,normal suite"
    [[ $phases == "$want" ]] || problem="$problem phases [$phases], not [$want];"
    grep -qx "build build-tsan start nice=0 -j [0-9]* --target ztp_tsan_tests" "$journal" ||
      problem="$problem the ThreadSanitizer build is not of its tests' program alone;"
    ;;
  normal-suite-fails)
    [[ $status -ne 0 ]] || problem="$problem status 0;"
    expect_line '^  stand:Broken\.Case\| stand_in_test\.cpp:12: Failure$'
    ;;
  sanitized-suite-fails)
    [[ $status -ne 0 ]] || problem="$problem status 0;"
    expect_line '^sanitized suite: FAILED$'
    expect_line '^  stand:Broken\.Case\| stand_in_test\.cpp:12: Failure$'
    ;;
esac
if [[ -n $problem ]]; then
  echo "test script run ($scenario):$problem"
  echo "test script run: failed"
  exit 1
fi
echo "test script run: passed"
