#!/bin/sh
# mox convert on 300 true-colour PNG frames of 640 x 480 (made here: gradients with moving
# shapes): into a Quarn file (colour reduction with the palette rebuilt every 30 frames) and into
# an MJPEG AVI, side by side with libjpeg-turbo's cjpeg compressing the same frames.
#
# cjpeg reads no PNG, so the MJPEG writing is compared on input both read alike: the same frames
# as 24-bit BMP files, which mox convert and cjpeg each read and code (cjpeg is started once a
# frame, as it codes one picture a run). cjpeg on PPM files and mox convert from the PNG files are
# shown beside them; the latter adds the PNG decoding to the writing.
#
# Each run is timed as a whole (reading, processing, writing): frames per second of wall time,
# and CPU time (user + system) per frame, the fair figure on a machine shared with other work.
# Targets: the Quarn run at most 10 ms of CPU a frame (100 frames/s on one core), and MJPEG
# writing within 20 % of cjpeg on the same BMP frames.
# Usage: bench/convert_compare.sh BUILD_DIR [WORK_DIR]
set -eu
build=${1:?usage: $0 BUILD_DIR [WORK_DIR]}
work=${2:-$(mktemp -d)}
mox="$build/tools/mox/mox"
frames=300
quality=${JPEG_QUALITY:-90}
if ! command -v cjpeg >/dev/null 2>&1; then
  apt-get install -y --no-install-recommends libjpeg-turbo-progs >/dev/null
fi
if [ ! -x /usr/bin/time ]; then
  apt-get install -y --no-install-recommends time >/dev/null
fi
mkdir -p "$work/png" "$work/ppm" "$work/bmp"
if [ ! -f "$work/png/f299.png" ]; then
  /usr/bin/python3 - "$work" "$frames" <<'EOF'
import math, sys
from PIL import Image, ImageDraw
work, frames = sys.argv[1], int(sys.argv[2])
w, h = 640, 480
red = Image.linear_gradient('L').resize((w, h))
green = Image.linear_gradient('L').rotate(90).resize((w, h))
blue = Image.radial_gradient('L').resize((w, h))
for k in range(frames):
    im = Image.merge('RGB', (red, green, blue.rotate(k * 1.2)))
    d = ImageDraw.Draw(im)
    for i in range(6):
        x = int(w / 2 + (200 - 25 * i) * math.cos(k / 20 + i))
        y = int(h / 2 + (150 - 15 * i) * math.sin(k / 15 + 2 * i))
        d.ellipse((x - 40, y - 30, x + 40, y + 30), fill=((40 * i + 3 * k) % 256, 200 - 30 * i, (7 * k) % 256))
    im.save('%s/png/f%03d.png' % (work, k))
    im.save('%s/ppm/f%03d.ppm' % (work, k))
EOF
fi
if [ ! -f "$work/bmp/f299.bmp" ]; then
  /usr/bin/python3 - "$work" "$frames" <<'EOF'
import sys
from PIL import Image
work, frames = sys.argv[1], int(sys.argv[2])
for k in range(frames):
    Image.open('%s/ppm/f%03d.ppm' % (work, k)).save('%s/bmp/f%03d.bmp' % (work, k))
EOF
fi

# Runs the command, leaving "wall-seconds cpu-seconds" in $timing.
timed() {
  /usr/bin/time -f '%e %U %S' -o "$work/time.txt" "$@" >/dev/null 2>&1
  timing=$(awk '{ print $1, $2 + $3 }' "$work/time.txt")
}

row() {  # name, wall and CPU seconds, bytes
  set -- "$1" $2 "$3"
  printf '%-46s %9.1f %11.2f %12d\n' "$1" "$(echo "$frames / $2" | bc -l)" "$(echo "1000 * $3 / $frames" | bc -l)" "$4"
}

rm -f "$work/out.qrn" "$work/out.avi" "$work/bmp.avi"
timed "$mox" convert "$work/png/f???.png" "$work/out.qrn" --answer yes -- /U30
quarn=$timing
export QUARN_SETTING_Mox_Video_Tools_JPEGLevel=$quality
timed "$mox" convert "$work/png/f???.png" "$work/out.avi" --codec mjpeg --answer yes
mjpegPng=$timing
timed "$mox" convert "$work/bmp/f???.bmp" "$work/bmp.avi" --codec mjpeg --answer yes
mjpegBmp=$timing
timed sh -c 'for f in "$1"/bmp/f*.bmp; do cjpeg -quality "$2" "$f" > "${f%.bmp}.jpg"; done' sh "$work" "$quality"
cjpegBmp=$timing
timed sh -c 'for f in "$1"/ppm/f*.ppm; do cjpeg -quality "$2" "$f" > "${f%.ppm}.jpg"; done' sh "$work" "$quality"
cjpegPpm=$timing

printf '%-46s %9s %11s %12s\n' run 'frames/s' 'CPU ms/fr' bytes
row "mox convert PNG -> Quarn (palette every 30)" "$quarn" "$(stat -c %s "$work/out.qrn")"
row "mox convert PNG -> MJPEG AVI (quality $quality)" "$mjpegPng" "$(stat -c %s "$work/out.avi")"
row "mox convert BMP -> MJPEG AVI (quality $quality)" "$mjpegBmp" "$(stat -c %s "$work/bmp.avi")"
row "cjpeg alone on BMP (quality $quality)" "$cjpegBmp" "$(cat "$work"/bmp/f*.jpg | wc -c)"
row "cjpeg alone on PPM (quality $quality)" "$cjpegPpm" "$(cat "$work"/ppm/f*.jpg | wc -c)"
set -- $mjpegBmp
mox_cpu=$2
set -- $cjpegBmp
printf 'MJPEG writing against cjpeg, CPU on the same BMP frames: %.2f (target at most 1.20)\n' \
  "$(echo "$mox_cpu / $2" | bc -l)"
