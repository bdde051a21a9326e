#!/bin/sh
# Types into a real window under a virtual X server and checks that the keys
# reach the event loop: the probe's key trace must show each key translated.
# Without Xvfb or xdotool the check is skipped (exit 77).
set -u
probe=$1
command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 || exit 77
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# Mesa's GL driver leaks a little at exit; that is not ours to check here.
ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s "-screen 0 640x480x24" sh -c '
    "$1" >"$2" 2>&1 &
    probe=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name qel-window-keys | head -n 1)
    [ -n "$window" ] || { kill $probe; exit 1; }
    tries=0
    until grep -q listening "$2"; do
        tries=$((tries + 1))
        [ $tries -le 200 ] || { kill $probe; exit 1; }
        sleep 0.1
    done
    # No window manager: the focus follows the pointer, so put it on the window.
    xdotool mousemove --window "$window" --sync 40 40
    xdotool key a
    xdotool key shift+b
    xdotool key Left
    xdotool key F5
    xdotool key alt+x
    wait $probe
' sh "$probe" "$out"
status=$?
cat "$out"
[ $status -eq 0 ] || exit 1
for want in "unicode = 97, sym = 1, mod = 0; translated = 97" \
            "unicode = 66, sym = 2, mod = 1; translated = 66" \
            "sym = 82, mod = 0; translated = 59" \
            "sym = 51, mod = 0; translated = 318" \
            "unicode = 120, sym = 24, mod = 4; translated = 248" \
            "stage 0"; do
    grep -q "$want" "$out" || { echo "missing: $want"; exit 1; }
done
