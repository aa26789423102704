#!/usr/bin/env bash
# Fuzzes the save file reader for a short while (CI smoke run): builds nrbf_fuzz and
# save_fuzz with the "fuzz" preset (clang, libFuzzer, AddressSanitizer), writes a seed
# corpus of real BinaryFormatter saves (Mono) from the value files in seeds/, and runs each
# fuzzer. A crash leaves its input in build/fuzz/artifacts/ and fails the run.
#   fuzz/nrbf/run-smoke.sh [SECONDS_PER_TARGET]   (default 30)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-30}"
build="$root/build/fuzz"

cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target nrbf_fuzz save_fuzz

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds" "$build/artifacts"
mcs -nologo -warnaserror -out:"$work/Thornquill.exe" "$root/tests/interop/SavePeer.cs"
for values in "$root"/fuzz/nrbf/seeds/*.txt; do
  mono "$work/Thornquill.exe" write "$work/seeds/$(basename "$values" .txt).dat" < "$values"
done

for target in nrbf_fuzz save_fuzz; do
  mkdir -p "$work/$target"
  cp "$work/seeds/"*.dat "$work/$target/"
  echo "== $target: ${seconds}s"
  ASAN_OPTIONS=detect_leaks=1 "$build/fuzz/nrbf/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "$work/$target"
done
