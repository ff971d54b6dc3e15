#!/usr/bin/env bash
# plexa render --midi: a MIDI file made by mido plays through the patch's MIDI bindings, and the
# audio is sample for sample that of the same notes from a score, at times computed independently
# from the ticks and the tempo map. Usage: midi_render.sh PLEXA SOURCE_DIR PYTHON
set -euo pipefail
plexa=$1 src=$2 python=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" "$src/tests/live/midi_song.py" "$work/song.mid" "$work/notes.lua"
patch="$src/tests/live/midi_patch.lua"
"$plexa" render "$patch" --midi "$work/song.mid" --seconds 4 -o - >"$work/midi.raw" 2>"$work/midi.err" \
  || { cat "$work/midi.err"; echo "FAIL: render --midi"; exit 1; }
"$plexa" render "$patch" --seconds 4 -o - -- "score=$work/notes.lua" >"$work/score.raw" 2>"$work/score.err" \
  || { cat "$work/score.err"; echo "FAIL: render of the score"; exit 1; }
[ "$(stat -c %s "$work/midi.raw")" -eq $((4 * 48000 * 8)) ] || { echo "FAIL: the MIDI render has the wrong length"; exit 1; }
cmp "$work/midi.raw" "$work/score.raw" || { echo "FAIL: the MIDI render differs from the score"; exit 1; }
# Not silence: the notes were played at all.
"$python" -c "import sys; d=open(sys.argv[1],'rb').read(); sys.exit(0 if any(d) else 'FAIL: silent')" "$work/midi.raw"

# Files that are not what they claim: a clear message, status 1.
printf 'MThd\0\0\0\6\0\1\0\2\1\340MTrk\0\0\0\20\0\220' >"$work/cut.mid"
printf 'RIFF....WAVE' >"$work/wave.mid"
for f in cut wave missing; do
  status=0
  "$plexa" render "$patch" --midi "$work/$f.mid" -o null 2>"$work/$f.err" || status=$?
  [ "$status" -eq 1 ] && grep -q -- "--midi: .*$f.mid" "$work/$f.err" \
    || { cat "$work/$f.err"; echo "FAIL: --midi $f.mid gave status $status"; exit 1; }
done
echo "ok: --midi renders what the score renders; broken files are refused"
