#!/bin/sh
# Palette building for 1024x768 true-colour pictures at 256 colours, side by side on the same
# pictures: mox frames (the written box method, and --palette-quality high), pngquant and
# ImageMagick's -colors 256 +dither. None dithers (pngquant runs with --nofs). Each tool's time is
# the best of three runs of the whole command (reading the picture, building the palette,
# mapping the pixels, writing the result as a PNG), wall and CPU; PSNR is the result's against
# the picture. mox frames keeps its defaults: 236 new colours beside the 20 system colours.
# The pictures: a real photograph from gdk-pixbuf-tests (installed here when missing), scaled
# and cut to 1024x768, and a smooth synthetic one (a blurred plasma, fixed seed).
# Usage: bench/palette_compare.sh BUILD_DIR [WORK_DIR]
set -eu
build=${1:?usage: $0 BUILD_DIR [WORK_DIR]}
work=${2:-$(mktemp -d)}
mox="$build/tools/mox/mox"
photo=/usr/libexec/installed-tests/gdk-pixbuf/issue70.jpg
if [ ! -f "$photo" ]; then
  apt-get install -y --no-install-recommends gdk-pixbuf-tests >/dev/null
fi
if ! command -v convert >/dev/null 2>&1 || ! command -v compare >/dev/null 2>&1; then
  echo "ImageMagick (convert, compare) is needed" >&2
  exit 1
fi
if [ ! -x /usr/bin/time ]; then
  apt-get install -y --no-install-recommends time >/dev/null
fi
have_pngquant=1
command -v pngquant >/dev/null 2>&1 || have_pngquant=0

convert "$photo" -auto-orient -resize '1024x768^' -gravity center -extent 1024x768 -depth 8 -strip "$work/photo.png"
convert -size 1024x768 -seed 7 plasma:fractal -blur 0x6 -depth 8 -strip "$work/smooth.png"

# The fastest of three runs of a command: "wall-seconds cpu-seconds" (cpu: user + system, the
# figure that holds on a machine shared with other work).
best_of_three() {
  best=""
  for _ in 1 2 3; do
    /usr/bin/time -f '%e %U %S' -o "$work/time.txt" "$@" >/dev/null 2>&1
    wall=$(awk '{print $1}' "$work/time.txt")
    cpu=$(awk '{print $2 + $3}' "$work/time.txt")
    if [ -z "$best" ] || [ "$(echo "$cpu < $best" | bc -l)" = 1 ]; then
      best=$cpu
      bestwall=$wall
    fi
  done
  echo "$bestwall $best"
}

psnr() {
  compare -metric PSNR "$1" "$2" null: 2>&1 | awk '{print $1}'
}

printf '%-8s %-22s %10s %10s %10s\n' picture method wall-s cpu-s PSNR-dB
for name in photo smooth; do
  picture="$work/$name.png"
  # Our reader takes the picture as a 24-bit TGA (top row first: without -orient this
  # ImageMagick writes the rows top first but marks them bottom first).
  convert "$picture" -type TrueColor -orient TopLeft "$work/$name.tga"
  for quality in written high; do
    out="$work/$name-$quality"
    t=$(best_of_three "$mox" frames "$work/$name.tga" "$out" --png --palette-quality "$quality")
    printf '%-8s %-22s %10s %10s %10s\n' "$name" "mox $quality" $t "$(psnr "$picture" "$out/frame_0000.png")"
  done
  if [ "$have_pngquant" = 1 ]; then
    t=$(best_of_three pngquant --nofs --force --output "$work/$name-pngquant.png" 256 "$picture")
    printf '%-8s %-22s %10s %10s %10s\n' "$name" "pngquant --nofs" $t "$(psnr "$picture" "$work/$name-pngquant.png")"
  else
    printf '%-8s %-22s %10s %10s %10s\n' "$name" "pngquant" "missing" "-" "-"
  fi
  t=$(best_of_three convert "$picture" +dither -colors 256 "$work/$name-im.png")
  printf '%-8s %-22s %10s %10s %10s\n' "$name" "convert -colors 256" $t "$(psnr "$picture" "$work/$name-im.png")"
done
