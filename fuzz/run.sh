#!/bin/sh
# Builds the bridge fuzzer with clang and runs it.
#   fuzz/run.sh [seconds]   (default 300)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${FUZZ_OUT:-$root/build-fuzz}
seconds=${1:-300}
mkdir -p "$out/corpus"
cp "$here"/corpus/* "$out/corpus/" 2>/dev/null || true

clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" $(pkg-config --cflags glib-2.0 gobject-2.0) \
  "$here/bridge_fuzz.cpp" "$root/web/RVQCallbackURL.cpp" "$root/web/script_string.cpp" \
  "$root/kit/foundation/text.cpp" "$root/kit/net/url.cpp" \
  $(pkg-config --libs glib-2.0 gobject-2.0) -o "$out/bridge_fuzz"

cd "$out"
./bridge_fuzz -max_total_time="$seconds" -max_len=512 corpus
