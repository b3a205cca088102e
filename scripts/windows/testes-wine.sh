#!/usr/bin/env bash
# Builds the Windows platform tests (tests/windows) with MinGW-w64 and runs
# them under wine. One wine prefix serves every run: creating it takes
# 10–20 s, reusing it well under one.
#
#   testes-wine.sh [BUILD_DIR]    (default: build-win)
#   TAVIK_WINEPREFIX              the prefix (default: .wine-ci in the tree)
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/../.."
repo=$PWD
build=$(realpath -m -- "${1:-build-win}")
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
[[ -x $wine ]] || { echo "wine64 is not installed" >&2; exit 1; }

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
    -DCMAKE_C_COMPILER_LAUNCHER=ccache)
inicio=$SECONDS
if [[ ! -f $build/build.ninja ]]; then
    cmake -S tests/windows -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/windows/mingw-w64.cmake" "${launcher[@]}" >/dev/null
fi
cmake --build "$build" -j2
echo "built in $((SECONDS - inicio)) s"

export WINEPREFIX=${TAVIK_WINEPREFIX:-$repo/.wine-ci}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
inicio=$SECONDS
if [[ ! -f $WINEPREFIX/system.reg ]]; then
    mkdir -p "$WINEPREFIX"
    "$wine" wineboot --init >/dev/null 2>&1 || true
    echo "wine prefix made in $((SECONDS - inicio)) s"
fi
inicio=$SECONDS
rc=0
"$wine" "$build/testes_plataforma_win.exe" --gtest_brief=1 || rc=$?
echo "wine tests ran in $((SECONDS - inicio)) s"
exit "$rc"
