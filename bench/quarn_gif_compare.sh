#!/bin/sh
# Size yardstick for the lossless Quarn encoder: the benchmark's clips as Quarn files next to
# the same frames as animated GIFs optimised with gifsicle -O3 (installed here when missing).
# Usage: bench/quarn_gif_compare.sh BUILD_DIR [WORK_DIR]
set -eu
build=${1:?usage: $0 BUILD_DIR [WORK_DIR]}
work=${2:-$(mktemp -d)}
if ! command -v gifsicle >/dev/null 2>&1; then
  apt-get install -y gifsicle >/dev/null
fi
"$build/bench/quarn_encode_bench" --export "$work" >/dev/null
printf '%-18s %12s %12s %12s %8s\n' clip quarn gif gif-O3 ratio
for qrn in "$work"/*.qrn; do
  name=$(basename "$qrn" .qrn)
  gifsicle -O3 "$work/$name.gif" -o "$work/$name.O3.gif"
  q=$(stat -c %s "$qrn")
  g=$(stat -c %s "$work/$name.gif")
  o=$(stat -c %s "$work/$name.O3.gif")
  printf '%-18s %12d %12d %12d %8.3f\n' "$name" "$q" "$g" "$o" "$(echo "$q / $o" | bc -l)"
done
