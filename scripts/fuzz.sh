#!/usr/bin/env bash
# Fuzzes the readers and writers with libFuzzer for SECONDS in all (default
# 60), shared evenly among the targets: the PE version reader, the INI
# writer and reader, the return file and the partial-download description
# (see fuzz/CMakeLists.txt). Naming targets runs only those.
#
#     scripts/fuzz.sh [SECONDS] [TARGET...]
#
# Builds, in its own build folder (build-fuzz, or $TAVIK_FUZZ_BUILD) with
# clang, only the fuzz targets and the seed generator; writes the seeds;
# runs each target. Exits non-zero when a fuzzer finds a crash, a broken
# property, a hang or an oversized allocation; the input that caused it is
# left in <build>/fuzz/artefatos/<target>/. New interesting inputs
# accumulate in <build>/fuzz/corpus/<target>/ and are reused by the next run.
set -euo pipefail

segundos="${1:-60}"
if ! [[ "$segundos" =~ ^[0-9]+$ ]] || [ "$segundos" -lt 1 ]; then
    echo "usage: $0 [SECONDS] [TARGET...]" >&2
    exit 2
fi
shift $(($# > 0 ? 1 : 0))
todos=(leitorpe_fuzz arquivoini_fuzz retorno_fuzz parcial_fuzz)
alvos=("$@")
[ "${#alvos[@]}" -gt 0 ] || alvos=("${todos[@]}")
for alvo in "${alvos[@]}"; do
    if [[ " ${todos[*]} " != *" $alvo "* ]]; then
        echo "$0: unknown target $alvo (known: ${todos[*]})" >&2
        exit 2
    fi
done
cada=$((segundos / ${#alvos[@]}))
[ "$cada" -ge 1 ] || cada=1

raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAVIK_FUZZ_BUILD:-$raiz/build-fuzz}"

gerador=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
    gerador=(-G Ninja)
fi
CC=clang CXX=clang++ cmake -S "$raiz" -B "$build" "${gerador[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVIK_FUZZ=ON -DTAVIK_TESTS=OFF
cmake --build "$build" --target "${alvos[@]}" gera_corpus

dir="$build/fuzz"
rm -rf "$dir/sementes"
"$dir/gera_corpus" "$dir/sementes"
# Inputs of the PE reader gathered before each target had its own folder.
mkdir -p "$dir/corpus/leitorpe_fuzz"
find "$dir/corpus" -maxdepth 1 -type f -exec mv -t "$dir/corpus/leitorpe_fuzz" {} +

falhas=()
for alvo in "${alvos[@]}"; do
    mkdir -p "$dir/corpus/$alvo" "$dir/artefatos/$alvo"
    echo "== $alvo: $cada s"
    # The first folder receives new inputs; the seeds are only read.
    "$dir/$alvo" \
        -max_total_time="$cada" \
        -timeout=10 \
        -malloc_limit_mb=256 \
        -rss_limit_mb=2048 \
        -print_final_stats=1 \
        -artifact_prefix="$dir/artefatos/$alvo/" \
        "$dir/corpus/$alvo" "$dir/sementes/$alvo" || falhas+=("$alvo")
done
if [ "${#falhas[@]}" -gt 0 ]; then
    echo "fuzzing failed: ${falhas[*]} (inputs in $dir/artefatos/)" >&2
    exit 1
fi
