#!/bin/sh
# Builds the JSON reader fuzzer with clang (libFuzzer, AddressSanitizer, UBSan) and runs it.
#   fuzz/build.sh            build only, into build-fuzz/
#   fuzz/build.sh 600        build, then fuzz for 600 seconds with corpus fuzz/corpus-json/
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-fuzz"
cxx=${CXX:-clang++}
mkdir -p "$out" "$root/fuzz/corpus-json"
"$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/platform/json/include" -I"$root/platform/json/src" -I"$root/platform/base/include" \
  "$root/fuzz/json_reader_fuzz.cpp" \
  "$root/platform/json/src/value.cpp" "$root/platform/json/src/reader.cpp" \
  "$root/platform/json/src/writer.cpp" "$root/platform/json/src/typed.cpp" \
  -o "$out/json_reader_fuzz"
echo "built $out/json_reader_fuzz"
if [ $# -ge 1 ]; then
  # A few seeds so that the fuzzer starts from real documents.
  seeds="$root/fuzz/seeds-json"
  "$out/json_reader_fuzz" -max_total_time="$1" -max_len=4096 -timeout=10 \
    -dict="$root/fuzz/json.dict" "$root/fuzz/corpus-json" "$seeds"
fi
