#!/usr/bin/env python3
"""The note table of time_test.cpp, computed apart from plexa: equal temperament on A4 = 440 Hz,
MIDI note 69 = A4 and 12 notes per octave, C4 = 60. Writes NoteTable.inc:
`python3 note_table.py > NoteTable.inc`."""

names = {  # name: MIDI note number, counted by hand from C4 = 60
    "A4": 69, "a4": 69, "A3": 57, "A0": 21, "C4": 60, "C#3": 49, "Db3": 49, "Eb2": 39,
    "Bb3": 58, "B#3": 60, "Cb4": 59, "F##4": 67, "C-1": 0, "G9": 127, " E5 ": 76,
}
print("// Written by note_table.py: name, MIDI note, Hz.")
for name, midi in names.items():
    hz = 440.0 * 2.0 ** ((midi - 69) / 12.0)
    print(f'{{"{name}", {midi}, {hz!r}}},')
