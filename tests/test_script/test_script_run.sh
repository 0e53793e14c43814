#!/usr/bin/env bash
# Runs scripts/test in a scratch copy (WORK/tree) whose install, build and
# fuzz scripts, and whose cmake, ctest and clang++, are stand-ins that note
# what they are asked in a journal, and checks the run of SCENARIO:
#   pass                   every phase passes, in order; the sanitized build
#                          is made beside the normal suite at the lowest
#                          priority; nothing runs beside the sanitized
#                          suite, the fuzz runs and the ThreadSanitizer
#                          build come after it; the sanitized suite has the
#                          normal suite's times of its cases;
#   normal-suite-fails     a case of the normal suite fails: its failure
#                          lines, and the run goes on to its end and fails;
#   sanitized-suite-fails  a case of the sanitized suite fails without a
#                          sanitizer's report: its failure lines, and the
#                          run ends there with nothing of it left;
#   sanitized-build-fails  the sanitized build fails: its error, and the run
#                          ends there;
#   fuzz-fails             a fuzz target fails: its lines, and the run ends
#                          there;
#   home-written           a case of the normal suite writes into the home's
#                          ~/.config: the run names it and fails (the suites
#                          run in a home of their own, never the user's).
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
echo "fuzz smoke nice=$(ps -o ni= -p $$ | tr -d ' ')" >>"$JOURNAL"
if [[ $FAIL_FUZZ == yes ]]; then
  printf '%s\n' 'fuzz: fuzz_stand_in FAILED' '==1==ERROR: AddressSanitizer: a stand-in report'
  exit 1
fi
echo "fuzz: fuzz_stand_in ok"
STAND_IN

# run_processes NICE COMMAND: the processes of the run that writes the
# journal $JOURNAL (each has it in its environment) at priority NICE and
# named COMMAND; an empty NICE or COMMAND stands for any.
# Shell builtins only, since it reads every process's files.
cat >"$work/bin/run_processes.sh" <<'STAND_IN'
run_processes() {
  local proc stat fields comm environ
  for proc in /proc/[0-9]*; do
    [[ $proc != "/proc/$$" && $proc != "/proc/$BASHPID" ]] || continue
    mapfile -d '' environ 2>/dev/null <"$proc/environ" || continue
    [[ " ${environ[*]} " == *" JOURNAL=$JOURNAL "* ]] || continue
    read -r stat 2>/dev/null <"$proc/stat" || continue
    read -r -a fields <<<"${stat##*) }"
    [[ -z $1 || ${fields[16]} == "$1" ]] || continue
    read -r comm 2>/dev/null <"$proc/comm" || continue
    [[ -z $2 || $comm == "$2" ]] || continue
    echo "${proc#/proc/}"
  done
}
STAND_IN

# cmake: a configure makes the folder's build.ninja; a build notes its folder,
# its priority and its arguments, and fails when the scenario says so.
cat >"$work/bin/cmake" <<'STAND_IN'
#!/usr/bin/env bash
if [[ $1 == --build ]]; then
  dir=$(basename "$2")
  shift 2
  echo "build $dir start nice=$(ps -o ni= -p $$ | tr -d ' ') $*" >>"$JOURNAL"
  if [[ $FAIL_BUILD == "$dir" ]]; then
    printf '%s\n' 'FAILED: stand_in.o' 'stand_in.cpp:3:1: error: a stand-in error'
    exit 1
  fi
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
# real run leaves; notes the cases' times it is given (ZTP_CASE_COSTS). The
# normal suite notes whether a shell of the run at the lowest priority (a
# build beside it) is there, waiting a minute at most for one to come; the
# sanitized suite notes whether one is there as it starts.
cat >"$work/bin/ctest" <<'STAND_IN'
#!/usr/bin/env bash
dir=$(basename "$PWD")
echo "suite $dir start $*" >>"$JOURNAL"
. "$(dirname "$0")/run_processes.sh"
if [[ $dir == build-sanitize ]]; then
  [[ -z $(run_processes 19 bash) ]] || echo "suite $dir saw a build beside" >>"$JOURNAL"
elif [[ $dir == build ]]; then
  for _ in $(seq 600); do
    if [[ -n $(run_processes 19 bash) ]]; then
      echo "suite $dir saw a build beside" >>"$JOURNAL"
      break
    fi
    sleep 0.1
  done
fi
[[ $HOME == "$REAL_HOME" ]] && echo "suite $dir ran in the user's home" >>"$JOURNAL"
[[ $FAIL_HOME == yes && $dir == build ]] && mkdir -p "$XDG_CONFIG_HOME/written-by-a-case"
mkdir -p Testing/Temporary
if [[ -n ${ZTP_CASE_COSTS:-} && -f $ZTP_CASE_COSTS ]]; then
  echo "suite $dir has times: $(head -n 1 "$ZTP_CASE_COSTS")" >>"$JOURNAL"
fi
printf 'stand:Case.%s 1 0.5\n---\n' "$dir" >Testing/Temporary/CTestCostData.txt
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
chmod +x "$work/bin/cmake" "$work/bin/ctest" "$work/bin/clang++"

fail_suite=""
fail_build=""
fail_fuzz=""
fail_home=""
case $scenario in
  normal-suite-fails) fail_suite=build ;;
  sanitized-suite-fails) fail_suite=build-sanitize ;;
  sanitized-build-fails) fail_build=build-sanitize ;;
  fuzz-fails) fail_fuzz=yes ;;
  home-written) fail_home=yes ;;
esac
(cd "$tree" && PATH="$work/bin:$PATH" DISPLAY=:0 JOURNAL="$journal" FAIL_SUITE="$fail_suite" \
  FAIL_BUILD="$fail_build" FAIL_FUZZ="$fail_fuzz" FAIL_HOME="$fail_home" REAL_HOME="$HOME" ZTP_BUILD_DIR= ZTP_SANITIZE_BUILD_DIR= \
  ZTP_TSAN_BUILD_DIR= bash scripts/test) >"$work/out.txt" 2>&1
status=$?
echo "status $status"
cat "$work/out.txt"
echo "--- journal"
cat "$journal"

. "$work/bin/run_processes.sh"
problem=""
# expect_line PATTERN: some line of the output matches PATTERN (extended).
expect_line() { grep -qE -- "$1" "$work/out.txt" || problem="$problem no line [$1];"; }
# started_beside DIR SUITE: the build of DIR started at the lowest priority,
# and a build was beside the suite in the folder SUITE.
started_beside() {
  grep -q "^build $1 start nice=19 " "$journal" && grep -qx "suite $2 saw a build beside" "$journal" ||
    problem="$problem the build of $1 did not start at the lowest priority beside the suite in $2;"
}
phases=$(sed -n 's/^phase: \(.*\) [0-9]*s (cpu .*/\1/p' "$work/out.txt" | paste -sd, -)
every="install,normal build,normal suite,sanitized build,sanitized suite,fuzz smoke,thread sanitizer"
case $scenario in
  pass)
    [[ $status -eq 0 ]] || problem="$problem status $status;"
    [[ $phases == "$every" ]] || problem="$problem phases [$phases], not [$every];"
    started_beside build-sanitize build
    ! grep -qx "suite build-sanitize saw a build beside" "$journal" ||
      problem="$problem work ran beside the sanitized suite;"
    # After the sanitized suite, in turn, at the run's own priority.
    after=$(sed -n '/^suite build-sanitize end$/,$p' "$journal" | grep -E "^(fuzz smoke|build build-tsan start)" |
      paste -sd '|' -)
    want="fuzz smoke nice=0[|]build build-tsan start nice=0 -j [0-9]+ --target ztp_tsan_tests"
    [[ $after =~ ^$want$ ]] ||
      problem="$problem not the fuzz runs and then the ThreadSanitizer build of its tests' program alone after the sanitized suite [$after];"
    expect_line '^sanitized build: [0-9]+s in all, begun beside the suite before$'
    expect_line '^fuzz: fuzz_stand_in ok$'
    expect_line '^thread sanitizer build: [0-9]+s$'
    grep -qx "suite build-sanitize has times: stand:Case.build 1 0.5" "$journal" ||
      problem="$problem the sanitized suite had not the normal suite's times;"
    ! grep -q "ran in the user's home" "$journal" || problem="$problem a suite ran in the user's home;"
    ;;
  home-written)
    [[ $status -ne 0 ]] || problem="$problem status 0;"
    expect_line "^normal suite: the tests wrote into the user's folders: .config/written-by-a-case$"
    ;;
  normal-suite-fails)
    [[ $status -ne 0 ]] || problem="$problem status 0;"
    [[ $phases == "$every" ]] || problem="$problem phases [$phases], not [$every];"
    expect_line '^  stand:Broken\.Case\| stand_in_test\.cpp:12: Failure$'
    ;;
  sanitized-suite-fails)
    [[ $status -ne 0 ]] || problem="$problem status 0;"
    expect_line '^sanitized suite: FAILED$'
    expect_line '^  stand:Broken\.Case\| stand_in_test\.cpp:12: Failure$'
    # Nothing follows the failed suite, and nothing of the run is left: its
    # processes are given ten seconds to go.
    ! grep -qE "^(fuzz smoke|build build-tsan)" "$journal" ||
      problem="$problem the run went on after the failed sanitized suite;"
    left=""
    for _ in $(seq 100); do
      left=$(JOURNAL=$journal run_processes "" "")
      [[ -n $left ]] || break
      sleep 0.1
    done
    if [[ -n $left ]]; then
      problem="$problem processes of the run outlived it: $(echo $left);"
      kill $left 2>/dev/null
    fi
    ;;
  sanitized-build-fails)
    [[ $status -ne 0 ]] || problem="$problem status 0;"
    expect_line '^sanitized build: FAILED$'
    expect_line '^stand_in\.cpp:3:1: error: a stand-in error$'
    [[ $phases == "install,normal build,normal suite" ]] || problem="$problem phases [$phases];"
    ;;
  fuzz-fails)
    [[ $status -ne 0 ]] || problem="$problem status 0;"
    expect_line '^fuzz smoke: FAILED$'
    expect_line '^==1==ERROR: AddressSanitizer: a stand-in report$'
    want="install,normal build,normal suite,sanitized build,sanitized suite"
    [[ $phases == "$want" ]] || problem="$problem phases [$phases], not [$want];"
    ;;
esac
if [[ -n $problem ]]; then
  echo "test script run ($scenario):$problem"
  echo "test script run: failed"
  exit 1
fi
echo "test script run: passed"
