#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers) and runs
# each for a bounded time: FUZZ_SECONDS (default 60) per target. Crashes land in build-fuzz/crashes.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
build=build-fuzz
# clang 16 is the first clang whose C++20 support covers what libstdc++'s <expected> needs.
if ! command -v clang++-16 >/dev/null || [ ! -d /usr/lib/llvm-16/lib/clang/16/lib/linux ]; then
  SUDO=(); [ "$(id -u)" = 0 ] || SUDO=(sudo)
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends \
    clang-16 libclang-rt-16-dev >/dev/null
fi
# libstdc++ 12 only offers std::expected to compilers that announce C++20 concepts in full;
# clang 16 implements what <expected> uses but does not announce it yet, so it is raised here.
flags="-Wno-macro-redefined -D__cpp_concepts=202002L -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -g -O1"
CC=clang-16 CXX=clang++-16 cmake -S . -B $build -G Ninja -DBRAMM_FUZZ=ON -DBRAMM_GTK=OFF \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" >/dev/null
targets=$(cd fuzz && ls *.cpp | sed 's/\.cpp$//')
cmake --build $build -j "$(nproc)" --target $(for t in $targets; do printf 'fuzz_%s ' "$t"; done)
mkdir -p $build/crashes
status=0
for t in $targets; do
  corpus=$build/corpus/$t
  mkdir -p "$corpus"
  echo "== fuzz_$t for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=0 "$build/bin/fuzz_$t" "$corpus" -max_total_time="$seconds" \
      -max_len=4096 -timeout=10 -artifact_prefix="$build/crashes/$t-" -print_final_stats=1 2>&1 \
      | grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::new_units_added|==[0-9]+==ERROR|SUMMARY)' ; then
    :
  fi
  if ls "$build/crashes/$t-"* >/dev/null 2>&1; then echo "fuzz_$t: crash inputs in $build/crashes"; status=1; fi
done
exit $status
