#!/usr/bin/env bash
# Builds the delimited reader's fuzz target with clang and libFuzzer and runs it for a bounded time.
#   scripts/fuzz-import.sh [seconds]      (default 60)
# Needs the Debian packages clang-14 and libclang-rt-14-dev. Findings (crash-*, leak-*) are written to
# build-fuzz-import/findings; the corpus grows in build-fuzz-import/corpus, seeded from fuzz/corpus/delimited.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
for p in clang-14 libclang-rt-14-dev; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        echo "Missing Debian package $p (apt-get install clang-14 libclang-rt-14-dev)" >&2
        exit 1
    fi
done

cmake -S fuzz -B build-fuzz-import -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz-import --target fuzz_delimited

mkdir -p build-fuzz-import/corpus build-fuzz-import/findings
cp -n fuzz/corpus/delimited/* build-fuzz-import/corpus/ 2>/dev/null || true
exec build-fuzz-import/fuzz_delimited -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build-fuzz-import/findings/ build-fuzz-import/corpus
