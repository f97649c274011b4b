#!/usr/bin/env bash
# Builds the fuzz targets of the readers of outside files (the import's readers and the saved permission set
# files) with clang and libFuzzer and runs each for a bounded time.
#   scripts/fuzz-import.sh [seconds] [target...]    (default 60 seconds each; targets: delimited xml setfile, default all)
# Needs the Debian packages clang-14 and libclang-rt-14-dev. Findings (crash-*, leak-*) are written to
# build-fuzz-import/findings/<target>; each corpus grows in build-fuzz-import/corpus/<target>, seeded from
# fuzz/corpus/<target>.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(delimited xml setfile)
fi
for p in clang-14 libclang-rt-14-dev; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        echo "Missing Debian package $p (apt-get install clang-14 libclang-rt-14-dev)" >&2
        exit 1
    fi
done

cmake -S fuzz -B build-fuzz-import -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo
for t in "${targets[@]}"; do
    cmake --build build-fuzz-import --target "fuzz_$t"
done

for t in "${targets[@]}"; do
    mkdir -p "build-fuzz-import/corpus/$t" "build-fuzz-import/findings/$t"
    cp -n "fuzz/corpus/$t"/* "build-fuzz-import/corpus/$t/" 2>/dev/null || true
    echo "== fuzz_$t for ${seconds}s"
    "build-fuzz-import/fuzz_$t" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="build-fuzz-import/findings/$t/" "build-fuzz-import/corpus/$t"
done
