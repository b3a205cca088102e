#!/usr/bin/env bash
# Runs every test: installs what is missing, builds with AddressSanitizer
# and UndefinedBehaviorSanitizer, starts the sandbox servers, runs the test
# suite against them and then the fuzzer. Exits non-zero when anything fails.
#
#   TAVIK_BUILD_DIR  build folder (default: build-ci)
#   and the sandbox settings of scripts/sandbox/start.sh
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1
repo=$PWD
build=$(realpath -m -- "${TAVIK_BUILD_DIR:-build-ci}")
started_at=$SECONDS
failures=()

section() { printf '\n======== %s ========\n' "$*"; }
fail() {
    failures+=("$1")
    printf '>>> FAILED: %s\n' "$1"
}
finish() {
    local rc=$?
    section "Stopping the sandbox"
    bash "$repo/scripts/sandbox/stop.sh" || fail "sandbox stop"
    section "Summary ($((SECONDS - started_at)) s)"
    if ((${#failures[@]})); then
        printf 'FAILED: %s\n' "${failures[@]}"
        exit 1
    fi
    if ((rc != 0)); then
        echo "FAILED (exit code $rc)"
        exit "$rc"
    fi
    echo "ALL PASSED"
    exit 0
}
trap finish EXIT
trap 'exit 130' INT TERM

section "Installing dependencies"
bash scripts/install-deps.sh || { fail "install-deps"; exit 1; }

section "Configuring $build (Debug, sanitizers, gcc)"
# A cache made by another generator or compiler cannot be reconfigured.
if [[ -f $build/CMakeCache.txt ]] &&
    ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$build/CMakeCache.txt"; then
    rm -rf "$build"
fi
cmake -S . -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DTAVIK_SANITIZE=ON -DTAVIK_TESTS=ON ||
    { fail "configure"; exit 1; }

section "Building"
cmake --build "$build" -j2 || { fail "build"; exit 1; }

# The Windows branch: every production source compiled as Windows code,
# then the Qt-free platform code run under wine.
section "Windows check (MinGW-w64)"
python3 scripts/windows/verifica.py "$build" || fail "windows check"
if [[ -f scripts/windows/testes-wine.sh ]]; then
    section "Windows platform tests under wine"
    bash scripts/windows/testes-wine.sh "$build-win" || fail "wine tests"
fi

section "Starting the sandbox"
bash scripts/sandbox/start.sh || { fail "sandbox start"; exit 1; }
TAVIK_SANDBOX=$(realpath -m -- "${TAVIK_SANDBOX:-$repo/sandbox}")
# shellcheck source=/dev/null
source "$TAVIK_SANDBOX/env.sh"

section "Tests"
# Leaks are checked: what system libraries keep for the life of the process
# is suppressed in every sanitizer build (cmake/sanitizer/supressoes.cpp).
UBSAN_OPTIONS=print_stacktrace=1 \
    QT_QPA_PLATFORM=offscreen \
    ctest --test-dir "$build" --output-on-failure -j2 --timeout 300 ||
    fail "tests"

# The servers are no longer needed; free the cores for the fuzzer.
bash scripts/sandbox/stop.sh || fail "sandbox stop"

if [[ -f scripts/fuzz.sh ]]; then
    section "Fuzzing (60 s, shared by the targets)"
    bash scripts/fuzz.sh 60 || fail "fuzzing"
else
    section "Fuzzing: scripts/fuzz.sh not present, skipped"
fi
