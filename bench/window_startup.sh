#!/usr/bin/env bash
# The cost of a real window, measured under Xvfb against the same runs
# headless:
#   - start and quit of a game whose main.svt is only [exit] (800x600):
#     median wall time of RUNS starts in a window and headless, and the peak
#     resident memory of each;
#   - the demo over 600 fixed-step frames (every frame composed and
#     presented), median wall time per frame, presented through the window
#     surface (the default) and through an SDL streaming texture
#     (SELVANE_PRESENT=texture, the GL path).
# Goals: a windowed start costs at most 50 ms more than a headless one and at
# most 40 MB peak; the window surface is at most 10 % slower per frame than
# the texture.
#
#   bench/window_startup.sh [path/to/selvane] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
engine=${1:-build/release/bin/selvane}
runs=${2:-15}
[ -x "$engine" ] || { echo "build the engine first: scripts/build release" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "needs xvfb-run (scripts/setup installs it)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (scripts/setup installs it)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/exit"
printf '[WINDOWS]\nWIDTH=800\nHEIGHT=600\nCHARSET=UTF-8\nNO_SAVE=1\n' >"$work/exit/system.ini"
printf '[exit]\n' >"$work/exit/main.svt"

# Everything runs inside one Xvfb so the window and headless figures share
# the machine's state.
cat >"$work/measure.sh" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
engine=$1; runs=$2; work=$3
export SDL_AUDIODRIVER=dummy
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Prints the wall time in ms of one run.
wall() { local s e; s=$(date +%s%N); "$@" >/dev/null 2>&1 || echo "failed: $*" >&2; e=$(date +%s%N); echo $(( (e - s) / 1000000 )); }
# Prints the peak resident set in MB of one run.
peak() { { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null || true; } | tail -1 | awk '{ printf "%d\n", $1 / 1024 }'; }
game="--game=$work/exit"
w=(); h=()
for _ in $(seq "$runs"); do
  w+=("$(wall "$engine" "$game")")
  h+=("$(wall "$engine" "$game" --headless)")
done
wm=$(printf '%s\n' "${w[@]}" | median); hm=$(printf '%s\n' "${h[@]}" | median)
wr=$(peak "$engine" "$game"); hr=$(peak "$engine" "$game" --headless)
echo "start and quit, window:   median ${wm} ms, peak ${wr} MB"
echo "start and quit, headless: median ${hm} ms, peak ${hr} MB"
echo "window costs $(( wm - hm )) ms more (goal <= 50) and peaks at ${wr} MB (goal <= 40)"

demo=(--game=examples/demo --fixed-step --frames=600)
s=(); t=()
for _ in $(seq 5); do
  s+=("$(wall "$engine" "${demo[@]}")")
  t+=("$(SELVANE_PRESENT=texture wall "$engine" "${demo[@]}")")
done
sm=$(printf '%s\n' "${s[@]}" | median); tm=$(printf '%s\n' "${t[@]}" | median)
awk -v s="$sm" -v t="$tm" 'BEGIN {
  printf "demo, 600 frames: window surface %.2f ms/frame, texture %.2f ms/frame (%+.1f %%, goal <= +10 %%)\n",
         s / 600, t / 600, (s - t) * 100 / t }'
EOF
xvfb-run -a -s "-screen 0 1920x1080x24" bash ${SELVANE_BENCH_TRACE:+-x} "$work/measure.sh" "$engine" "$runs" "$work"
