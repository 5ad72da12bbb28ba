#!/bin/sh
# mox convert on 300 true-colour PNG frames of 640 x 480 (made here: gradients with moving
# shapes): into a Quarn file (colour reduction with the palette rebuilt every 30 frames) and into
# an MJPEG AVI, side by side with libjpeg-turbo's cjpeg compressing the same frames (read from
# PPM files made beforehand, so cjpeg does no PNG decoding). Frames per second of each.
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
mkdir -p "$work/png" "$work/ppm"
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

seconds() { date +%s.%N; }
rate() { echo "$frames / ($2 - $1)" | bc -l; }

rm -f "$work/out.qrn" "$work/out.avi"
t0=$(seconds)
"$mox" convert "$work/png/f???.png" "$work/out.qrn" --answer yes -- /U30 >/dev/null 2>&1
t1=$(seconds)
QUARN_SETTING_Mox_Video_Tools_JPEGLevel=$quality \
  "$mox" convert "$work/png/f???.png" "$work/out.avi" --codec mjpeg --answer yes >/dev/null 2>&1
t2=$(seconds)
for f in "$work"/ppm/f*.ppm; do
  cjpeg -quality "$quality" "$f" > "${f%.ppm}.jpg"
done
t3=$(seconds)

printf '%-44s %10s %12s\n' run 'frames/s' bytes
printf '%-44s %10.1f %12d\n' "mox convert -> Quarn (palette every 30)" "$(rate "$t0" "$t1")" "$(stat -c %s "$work/out.qrn")"
printf '%-44s %10.1f %12d\n' "mox convert -> MJPEG AVI (quality $quality)" "$(rate "$t1" "$t2")" "$(stat -c %s "$work/out.avi")"
printf '%-44s %10.1f %12d\n' "cjpeg alone on PPM (quality $quality)" "$(rate "$t2" "$t3")" "$(cat "$work"/ppm/f*.jpg | wc -c)"
