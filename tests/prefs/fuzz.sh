#!/usr/bin/env bash
# Builds the fuzz targets of the preference files' readers with clang's libFuzzer and runs each for a bounded
# time (seconds, default 60), starting from the test fixtures. Usage: tests/prefs/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
build=build-fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKAV_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
cmake --build "$build" --target fuzz_plist_xml fuzz_bplist fuzz_legacy
data=tests/data/prefs
run() {
    local target=$1 corpus=$build/fuzz-corpus/$1
    shift
    mkdir -p "$corpus"
    cp "$@" "$corpus"/ 2>/dev/null || true
    mkdir -p "$build/fuzz-findings"
    "$build/tests/prefs/$target" -max_total_time="$seconds" -timeout=10 \
        -artifact_prefix="$build/fuzz-findings/$target-" "$corpus"
}
run fuzz_plist_xml "$data"/documents/* "$data"/preferences/*
run fuzz_bplist "$data"/binary/*
run fuzz_legacy "$data"/legacy/*
