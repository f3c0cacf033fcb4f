#!/usr/bin/env bash
# A long differential campaign for the decimal parser: fuzz_decimal's structured texts (at and
# next to rounding midpoints, integer boundaries and the format's ends) through both of the
# parser's paths and, on x86-64 with glibc, against strtold_l bit for bit.
#
#   scripts/fuzz-campaign.sh [RUNS] [SEED] [LIBFUZZER_SECONDS]
#
# Part 1 drives the target with seeded random bytes, built with optimisation and without any
# instrumentation, for RUNS executions (default 10 million). Part 2 runs both libFuzzer targets
# without sanitizers for LIBFUZZER_SECONDS each (default 300), where coverage guidance finds
# what random bytes do not. A failed check stops the run with the text it failed on.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10000000}
seed=${2:-1}
seconds=${3:-300}
out=build-fuzz-campaign
mkdir -p "$out"

echo "== part 1: $runs structured texts, seed $seed"
clang++-14 -std=c++20 -O2 -DNDEBUG -Icore -Itests/support -Itests/fuzz \
    tests/fuzz/random_driver.cpp tests/fuzz/fuzz_decimal.cpp \
    core/numbertext.cpp core/exception.cpp core/colorvalue.cpp tests/support/*.cpp \
    -o "$out/fuzz_decimal_random"
"$out/fuzz_decimal_random" "$runs" "$seed"

echo "== part 2: libFuzzer without sanitizers, $seconds s per target"
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTINTALO_GUI=OFF -DTINTALO_BENCHMARKS=OFF -DTINTALO_FUZZ=ON -DTINTALO_FUZZ_SANITIZE=OFF \
    >/dev/null
cmake --build "$out" -j 2 --target fuzz_core fuzz_decimal
for target in fuzz_decimal fuzz_core; do
    work="$out/campaign_$target"
    mkdir -p "$work/corpus" "$work/artifacts"
    seeds=()
    [ "$target" = fuzz_core ] && seeds=(tests/fuzz/corpus)
    "$out/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" "${seeds[@]}" \
        2>&1 | grep -E '^(stat::|#[0-9]+ *DONE|==|decimal_checks|fast )' || true
    if ls "$work/artifacts/"* >/dev/null 2>&1; then
        echo "$target: findings in $work/artifacts" >&2
        exit 1
    fi
done
