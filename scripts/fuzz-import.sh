#!/usr/bin/env bash
# Builds every fuzz target (fuzz/: the readers of outside files) with clang, libFuzzer and the address sanitizer,
# and runs each for a bounded time.
#   scripts/fuzz-import.sh [seconds] [target...]    (default 60 seconds each; targets by short name, default all:
#                                                   delimited xml plist_xml bplist legacy distributions setfile wordlist)
# Needs clang and its fuzzer runtime (Debian: clang and libclang-rt-dev). The build goes to build-fuzz, with the
# libraries the targets link built there with the same sanitizers. Each corpus grows in build-fuzz/corpus/<target>,
# seeded from fuzz/corpus/<target>; findings (crash-*, leak-*, timeout-*) are written to build-fuzz/findings/<target>.
# The ordinary build runs each target over its seeds as a test (ctest -L fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(delimited xml plist_xml bplist legacy distributions setfile wordlist)
fi
cxx=${CXX_FUZZ:-clang++}
if ! command -v "$cxx" >/dev/null; then
    echo "No $cxx: install clang and libclang-rt-dev" >&2
    exit 1
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/p.cpp"
if ! "$cxx" -fsanitize=fuzzer "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then
    echo "$cxx cannot link with libFuzzer: install libclang-rt-dev" >&2
    exit 1
fi

build=build-fuzz
sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAV_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
names=()
for t in "${targets[@]}"; do
    names+=("fuzz_$t")
done
cmake --build "$build" --target "${names[@]}"

status=0
for t in "${targets[@]}"; do
    mkdir -p "$build/corpus/$t" "$build/findings/$t"
    cp -n "fuzz/corpus/$t"/* "$build/corpus/$t/" 2>/dev/null || true
    echo "== fuzz_$t for ${seconds}s"
    if ! "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$build/findings/$t/" "$build/corpus/$t"; then
        echo "fuzz_$t found a fault: see $build/findings/$t" >&2
        status=1
    fi
done
exit $status
