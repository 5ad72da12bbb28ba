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

# Real animations: the animated GIFs of gdk-pixbuf's tests through mox convert, against the
# same GIFs optimised by gifsicle -O3 (skipped when the package is not installed).
gifs=/usr/libexec/installed-tests/gdk-pixbuf
if [ -x "$build/tools/mox/mox" ] && [ -d "$gifs" ]; then
  printf '\n%-18s %12s %12s %12s %8s\n' animation quarn gif gif-O3 ratio
  for name in 1_partyanimsm2 aero circular-table; do
    [ -f "$gifs/$name.gif" ] || continue
    "$build/tools/mox/mox" convert "$gifs/$name.gif" "$work/$name.qrn" --answer yes >/dev/null 2>&1
    gifsicle -O3 "$gifs/$name.gif" -o "$work/$name.O3.gif"
    q=$(stat -c %s "$work/$name.qrn")
    g=$(stat -c %s "$gifs/$name.gif")
    o=$(stat -c %s "$work/$name.O3.gif")
    printf '%-18s %12d %12d %12d %8.3f\n' "$name" "$q" "$g" "$o" "$(echo "$q / $o" | bc -l)"
  done
fi
