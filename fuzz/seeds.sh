#!/usr/bin/env bash
# Prepares seed inputs for one fuzz target in DIR:
#   fuzz/seeds.sh NAME DIR [CONTAINER]
# The pictures and sounds come from the game's own container (every block,
# written by `kmvtool extract`), the rest are small cases made here. CONTAINER
# defaults to build/rel/media/MyMovie.kmv; KMVTOOL names the tool (default:
# the one built beside the container).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 2 ]; then
  sed -n '2,7p' "$0" >&2
  exit 2
fi
name=$1
dir=$2
container=${3:-$root/build/rel/media/MyMovie.kmv}
kmvtool=${KMVTOOL:-$(dirname "$container")/../tools/kmvtool/kmvtool}
mkdir -p "$dir"

blocks() {
  local out
  out=$(mktemp -d)
  ASAN_OPTIONS=detect_leaks=0 "$kmvtool" extract "$container" "$out" >/dev/null
  echo "$out"
}

case "$name" in
container_members)
  cp "$container" "$dir/game.kmv"
  ;;
container_open)
  python3 "$root/fuzz/container_open_seed.py" "$dir/seed.kmv" >/dev/null
  ;;
bmp_reader)
  b=$(blocks)
  cp "$b"/*.bmp "$dir/"
  rm -rf "$b"
  ;;
sound_parse)
  b=$(blocks)
  cp "$b"/*.wav "$b"/*.ogg "$dir/"
  rm -rf "$b"
  ;;
image_decode)
  b=$(blocks)
  cp "$b"/*.jpg "$dir/"
  rm -rf "$b"
  # PNG and GIF in their common layouts, drawn here: palette with
  # transparency, grey, RGBA, interlaced, 16 bits a channel; GIF still,
  # transparent and animated.
  if command -v convert >/dev/null; then
    convert -size 9x7 gradient:red-blue -colors 8 "$dir/palette.png"
    convert -size 9x7 xc:none -fill '#00ff0080' -draw 'rectangle 1,1 5,4' "$dir/rgba.png"
    convert -size 9x7 gradient:black-white -colorspace Gray "$dir/grey.png"
    convert -size 9x7 gradient:red-blue -interlace PNG "$dir/interlaced.png"
    convert -size 9x7 gradient:red-blue -depth 16 "PNG48:$dir/deep.png"
    convert -size 9x7 gradient:red-blue -colors 4 "$dir/still.gif"
    convert -size 9x7 xc:none -fill red -draw 'point 3,3' "$dir/transparent.gif"
    convert -delay 10 -size 9x7 xc:red xc:blue -loop 0 "$dir/animated.gif"
  else
    echo "seeds.sh: ImageMagick's convert is missing, only the JPEG seeds written" >&2
  fi
  ;;
settings_file)
  printf '1 1 1 3 0 0' >"$dir/defaults.txt"
  printf '0 2 2 6 5 7' >"$dir/stored.txt"
  printf '1 3 7 9 1500 2' >"$dir/outOfRange.txt"
  printf '[1,2] [3] 1 [6] 0 0' >"$dir/lists.txt"
  printf '"on" "x" 2 "3" "a" "b"' >"$dir/strings.txt"
  printf '1 1 1 3 99999999999999999999 -99999999999999' >"$dir/huge.txt"
  printf '1.5 2.25 1 3.5 12.75 0.5' >"$dir/floats.txt"
  printf '#a [#b: 1] point(1, 2) rect(1,2,3,4) 0 0' >"$dir/values.txt"
  printf '1 2' >"$dir/fewWords.txt"
  ;;
script_calls)
  # Hand-made programs, written by the target itself so that they follow its
  # program format; the target is built in the same folder as the container.
  fuzzer=${SCRIPT_CALLS:-$(dirname "$(dirname "$container")")/fuzz/script_calls}
  KESTREL_SCRIPT_CALLS_SEEDS="$dir" ASAN_OPTIONS=detect_leaks=0 "$fuzzer" >/dev/null
  ;;
replay_reader)
  # Replays written by the target itself with the writer's encoding.
  fuzzer=${REPLAY_READER:-$(dirname "$(dirname "$container")")/fuzz/replay_reader}
  KESTREL_REPLAY_READER_SEEDS="$dir" ASAN_OPTIONS=detect_leaks=0 "$fuzzer" >/dev/null
  ;;
value_parser)
  printf '[1, 2.5, "three", #four, [#five: point(1, 2)]]' >"$dir/list.txt"
  printf '[:]' >"$dir/emptyProps.txt"
  printf 'rect(1, 2, 3, 4)' >"$dir/rect.txt"
  printf 'rgb(255, 0, 128)' >"$dir/rgb.txt"
  ;;
*)
  echo "seeds.sh: no seeds for $name" >&2
  exit 2
  ;;
esac
echo "seeds.sh: $(find "$dir" -type f | wc -l) seeds for $name in $dir"
