#!/bin/sh
# Resampling speed side by side with ImageMagick's -resize on the same pictures and the same
# kernels (our cubic with B = C = 1/3 is its Mitchell filter), in destination megapixels per
# second of processor time (the machine is shared, so wall time says little): ours as Google
# Benchmark counts it, ImageMagick's as the processor time of its whole run less that of a run
# that only reads the picture, best of five. ImageMagick runs with its own threads (their times
# added up) and with one (-limit thread 1); the ratio is against the one-thread figure, ours
# being one thread too. Skipped when ImageMagick is missing.
# Usage: bench/resample_vs_imagemagick.sh BUILD_DIR [WORK_DIR]
set -eu
build=${1:?usage: $0 BUILD_DIR [WORK_DIR]}
work=${2:-$(mktemp -d)}
if ! command -v convert >/dev/null 2>&1; then
  echo "resample_vs_imagemagick: ImageMagick's convert is missing; skipped"
  exit 0
fi
bench="$build/bench/resample_bench"
"$bench" --export "$work"

# Processor seconds (user and system) of the fastest of five runs of a command.
best() {
  python3 - "$@" <<'PY'
import resource, subprocess, sys
def spent():
    u = resource.getrusage(resource.RUSAGE_CHILDREN)
    return u.ru_utime + u.ru_stime
best = None
for _ in range(5):
    start = spent()
    subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
    took = spent() - start
    best = took if best is None else min(best, took)
print(f"{best:.6f}")
PY
}

ours=$("$bench" --benchmark_format=csv 2>/dev/null | grep '^"Resample')
printf '%-10s %-22s %10s %14s %14s %8s\n' kernel resize ours_Mpx/s im_Mpx/s im_1thr_Mpx/s ratio
for kernel in cubic triangle box; do
  case $kernel in cubic) filter=Mitchell ;; triangle) filter=Triangle ;; box) filter=Box ;; esac
  for size in 1920x1080_to_1280x720 1920x1080_to_640x360 640x360_to_1920x1080; do
    from=${size%%_to_*}
    to=${size##*_to_}
    case $from in 1920x1080) input=$work/large.ppm ;; *) input=$work/small.ppm ;; esac
    w=${to%x*}
    h=${to#*x}
    read_only=$(best convert "$input" null:)
    full=$(best convert "$input" -filter "$filter" -resize "${to}!" null:)
    read_only1=$(best convert -limit thread 1 "$input" null:)
    full1=$(best convert -limit thread 1 "$input" -filter "$filter" -resize "${to}!" null:)
    # Google Benchmark's csv: name, iterations, real_time, cpu_time, time_unit, ..., then the counter.
    mine=$(echo "$ours" | grep "\"Resample/$kernel/$size\"" | awk -F, '{print $NF}')
    python3 - "$kernel" "$size" "$mine" "$read_only" "$full" "$read_only1" "$full1" "$w" "$h" <<'PY'
import sys
kernel, size, mine, r, f, r1, f1, w, h = sys.argv[1:]
mpx = int(w) * int(h) / 1e6
im = mpx / max(float(f) - float(r), 1e-6)
im1 = mpx / max(float(f1) - float(r1), 1e-6)
mine = float(mine)
print(f"{kernel:<10} {size:<22} {mine:10.1f} {im:14.1f} {im1:14.1f} {mine / im1:8.2f}")
PY
  done
done
