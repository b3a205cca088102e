#!/usr/bin/env bash
# Fuzzes the PE version reader with libFuzzer for SECONDS (default 60).
#
#     scripts/fuzz.sh [SECONDS]
#
# Builds, in its own build folder (build-fuzz, or $TAVIK_FUZZ_BUILD) with
# clang, only the fuzz target and the seed generator; writes the seeds; runs
# the fuzzer. Exits non-zero when the fuzzer finds a crash, a hang or an
# oversized allocation; the input that caused it is left in
# <build>/fuzz/artefatos/. New interesting inputs accumulate in
# <build>/fuzz/corpus/ and are reused by the next run.
set -euo pipefail

segundos="${1:-60}"
if ! [[ "$segundos" =~ ^[0-9]+$ ]] || [ "$segundos" -lt 1 ]; then
    echo "usage: $0 [SECONDS]" >&2
    exit 2
fi

raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAVIK_FUZZ_BUILD:-$raiz/build-fuzz}"

gerador=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
    gerador=(-G Ninja)
fi
CC=clang CXX=clang++ cmake -S "$raiz" -B "$build" "${gerador[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVIK_FUZZ=ON -DTAVIK_TESTS=OFF
cmake --build "$build" --target leitorpe_fuzz gera_corpus

dir="$build/fuzz"
rm -rf "$dir/sementes"
"$dir/gera_corpus" "$dir/sementes"
mkdir -p "$dir/corpus" "$dir/artefatos"

# The first folder receives new inputs; the seeds are only read.
"$dir/leitorpe_fuzz" \
    -max_total_time="$segundos" \
    -timeout=10 \
    -malloc_limit_mb=256 \
    -rss_limit_mb=2048 \
    -print_final_stats=1 \
    -artifact_prefix="$dir/artefatos/" \
    "$dir/corpus" "$dir/sementes"
