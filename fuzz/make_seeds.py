#!/usr/bin/env python3
"""Writes the seed corpora of the parser fuzzers: small Standard MIDI Files, small sample files,
and saved patches (with a plexa to save them).

Usage: fuzz/make_seeds.py OUTDIR [PLEXA]
  OUTDIR/midi     MIDI files: formats 0 and 1, running status, tempo changes, meta and system
                  exclusive events, note-ons of velocity 0, controllers, pitch bends
  OUTDIR/sample   a byte that picks the rate to load at, then a WAV or AIFF file: 16- and 24-bit
                  PCM, 32-bit float, 8-bit, mono, stereo and three channels, odd rates
  OUTDIR/saved    with PLEXA: patches of examples/ saved by `plexa render --save`
Only the standard library: the same bytes on every run.
"""
import os
import struct
import subprocess
import sys


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def track(events):
    body = b"".join(vlq(delta) + data for delta, data in events) + b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def smf(fmt, division, tracks):
    return b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), division) + b"".join(tracks)


def midi_seeds():
    tempo = lambda us: b"\xff\x51\x03" + us.to_bytes(3, "big")
    notes = [(0, b"\x90\x3c\x64"), (96, b"\x80\x3c\x40"), (0, b"\x90\x40\x50"), (96, b"\x90\x40\x00")]
    running = [(0, b"\x91\x3c\x64"), (48, b"\x3e\x64"), (48, b"\x3c\x00"), (48, b"\x3e\x00")]
    controls = [(0, b"\xb2\x07\x64"), (10, b"\xe2\x00\x40"), (10, b"\xe2\x7f\x7f"), (10, b"\xc2\x05"),
                (10, b"\xd2\x30"), (10, b"\xa2\x3c\x10")]
    metas = [(0, b"\xff\x03\x04name"), (0, b"\xf0\x05\x7e\x7f\x09\x01\xf7"), (5, b"\xf7\x02\x01\xf7"),
             (0, tempo(250000)), (30, b"\x92\x30\x7f"), (30, b"\x82\x30\x00")]
    return {
        "format0": smf(0, 96, [track(notes)]),
        "format0_running_status": smf(0, 96, [track(running)]),
        "format1_tempo_map": smf(1, 480, [track([(0, tempo(500000)), (960, tempo(300000))]),
                                          track(notes), track(controls)]),
        "format1_meta_sysex": smf(1, 96, [track(metas), track(running)]),
        "long_delta": smf(0, 1, [track([(0x0FFFFFFF, b"\x90\x3c\x64"), (1, b"\x80\x3c\x00")])]),
        "empty_track": smf(1, 96, [track([]), track(notes)]),
    }


def wav(channels, rate, bits, frames, fmt_tag=1):
    width = bits // 8
    data = bytearray()
    for i in range(frames):
        for c in range(channels):
            v = ((i * 37 + c * 11) % 64 - 32) / 32.0
            if fmt_tag == 3:
                data += struct.pack("<f", v)
            elif bits == 8:
                data += bytes([int(128 + v * 100) & 0xFF])
            else:
                data += int(v * (2 ** (bits - 2))).to_bytes(width, "little", signed=True)
    fmt = struct.pack("<HHIIHH", fmt_tag, channels, rate, rate * channels * width, channels * width, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def ieee_extended(x):
    # AIFF's 80-bit sample rate, for positive integers.
    exponent = x.bit_length() - 1
    mantissa = x << (63 - exponent)
    return struct.pack(">HQ", 16383 + exponent, mantissa)


def aiff(channels, rate, frames):
    data = b"".join(int(((i * 5 + c) % 40 - 20) * 1000).to_bytes(2, "big", signed=True)
                    for i in range(frames) for c in range(channels))
    comm = struct.pack(">hIh", channels, frames, 16) + ieee_extended(rate)
    ssnd = struct.pack(">II", 0, 0) + data
    body = b"AIFF" + b"COMM" + struct.pack(">I", len(comm)) + comm + b"SSND" + struct.pack(">I", len(ssnd)) + ssnd
    return b"FORM" + struct.pack(">I", len(body)) + body


def sample_seeds():
    # The first byte picks the rate (fuzz/sample_file_fuzzer.cpp): 0 the file's own, 3 22050,
    # 4 44100, 7 192000, 8 7919.
    return {
        "wav16_stereo_own": b"\x00" + wav(2, 44100, 16, 64),
        "wav16_mono_to_44100": b"\x04" + wav(1, 22050, 16, 100),
        "wav24_stereo_to_22050": b"\x03" + wav(2, 48000, 24, 80),
        "wav_float_to_7919": b"\x08" + wav(2, 44100, 32, 50, fmt_tag=3),
        "wav8_three_channels_to_192000": b"\x07" + wav(3, 8000, 8, 40),
        "aiff16_stereo_to_44100": b"\x04" + aiff(2, 32000, 60),
    }


def saved_seeds(plexa, outdir):
    os.makedirs(outdir, exist_ok=True)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    for name in ["delay_patch", "phaser_eq_patch", "stereo_mix", "sampler_hits", "acid_line", "pad"]:
        subprocess.run([plexa, "render", os.path.join(root, "examples", name + ".lua"), "-o", "null",
                        "--seconds", "0.01", "--save", os.path.join(outdir, name + ".lua")],
                       check=True, cwd=root, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    out = sys.argv[1]
    for kind, seeds in (("midi", midi_seeds()), ("sample", sample_seeds())):
        os.makedirs(os.path.join(out, kind), exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(out, kind, name), "wb") as f:
                f.write(data)
    if len(sys.argv) == 3:
        saved_seeds(sys.argv[2], os.path.join(out, "saved"))


if __name__ == "__main__":
    main()
