"""Rendering from Python: the same patch built in Lua and in Python renders the same bits, into a
NumPy array or into a file as the plexa command writes it; samples from NumPy into the sample
player; the render's options checked."""

import numpy
import pytest

import b1_sine
import b2_voice
import b3_chain
import b4_poly
import plexa
from conftest import lua_render, same_bits, source

PATCHES = [
    ("b1_sine", b1_sine.patch, {}),
    ("b2_voice", b2_voice.patch, {}),
    ("b3_chain", b3_chain.patch, {}),
    ("b4_poly", lambda: b4_poly.patch(voices=8), {"VOICES": "8"}),
]


@pytest.mark.parametrize("name,patch,env", PATCHES, ids=[p[0] for p in PATCHES])
@pytest.mark.parametrize("block", [False, True], ids=["per-sample", "block"])
def test_benchmark_patches_render_the_bits_of_the_lua_host(name, patch, env, block):
    # 1.5 s: more than one 16384-frame chunk, and a last chunk shorter than the others.
    expected = lua_render(source("bench", name + ".lua"), "--seconds", "1.5", *(["--block"] if block else []), env=env)
    plexa.restart()  # the plugin's random source and render tick as a new plexa process has them
    got = plexa.render(patch(), seconds=1.5, block=block)
    assert got.dtype == numpy.float32 and got.shape == (72000, 2)
    assert numpy.abs(got).max() > 0.01
    assert same_bits(got, expected)


def test_a_file_render_writes_what_the_plexa_command_writes(tmp_path):
    import subprocess
    from conftest import PLEXA_EXE

    lua_file = tmp_path / "lua.wav"
    subprocess.run([PLEXA_EXE, "render", source("bench", "b3_chain.lua"), "-o", str(lua_file), "--seconds", "0.5",
                    "--format", "pcm24"], check=True, capture_output=True)
    plexa.restart()
    py_file = tmp_path / "python.wav"
    stats = plexa.render(b3_chain.patch(), seconds=0.5, file=str(py_file), format="pcm24")
    assert py_file.read_bytes() == lua_file.read_bytes()
    assert stats["frames"] == 24000 and stats["rate"] == 48000 and stats["file"] == str(py_file)
    assert 0 < stats["rms"][0] <= stats["peak"][0] <= 1


def test_render_threads_give_the_bits_of_one():
    renders = []
    for threads in (1, 4):
        plexa.restart()
        renders.append(plexa.render(b4_poly.patch(voices=8), seconds=0.5, block=True, threads=threads))
    plexa.render(b1_sine.patch(), frames=1, threads=1)  # back to one for the tests after this one
    assert numpy.abs(renders[0]).max() > 0.01
    assert same_bits(renders[1], renders[0])


def test_the_plain_evaluation_gives_the_bits_of_the_fast_one_for_its_render_only():
    renders = []
    for plain in (None, True):
        plexa.restart()
        renders.append(plexa.render(b4_poly.patch(voices=8), seconds=0.5, block=True, threads=4, plain=plain))
    plexa.render(b1_sine.patch(), frames=1, threads=1)
    assert same_bits(renders[1], renders[0])
    switch = plexa.new("SyPlainEvaluation")
    assert switch.getEnabled() == 0  # plain=True held for its own render


def test_frames_and_seconds_give_the_frames_asked_for():
    out = b1_sine.patch()
    assert plexa.render(out, frames=0).shape == (0, 2)
    assert plexa.render(out, frames=16385).shape == (16385, 2)
    # 0.00001 s at 48000 Hz is 0.48 frames, rounded to the nearest frame.
    assert plexa.render(out, seconds=0.00001).shape == (0, 2)
    assert plexa.render(out, seconds=0.0000105).shape == (1, 2)


def test_a_render_continues_where_the_last_one_ended():
    # The ladder draws from the plugin's shared random source: each build starts it afresh.
    plexa.restart()
    out = b2_voice.patch()
    whole = plexa.render(out, frames=20000)
    plexa.restart()
    out = b2_voice.patch()
    first = plexa.render(out, frames=20000 - 7)
    rest = plexa.render(out, frames=7)
    assert same_bits(numpy.concatenate([first, rest]), whole)


def test_samples_from_numpy_play_in_the_sample_player():
    plexa.mixrate(48000)
    rng = numpy.random.default_rng(5)
    frames = rng.uniform(-1, 1, size=(1000, 2)).astype(numpy.float32)
    player = plexa.new("SyModuleExtSample")
    player.init()
    out = plexa.new("SyModuleOutFloatArray")
    out.init()
    plexa.input(out, "smp").connect(player, 0)
    out.reset()
    plexa.samples(player, frames)
    got = plexa.render(out, frames=2500)
    # The player loops its frames, one per sample, at level 1: the rendered frames are the array's.
    assert same_bits(got, numpy.concatenate([frames, frames, frames[:500]]))

    # A mono array plays in both channels.
    mono = rng.uniform(-1, 1, size=300).astype(numpy.float32)
    plexa.samples(player, mono)
    got = plexa.render(out, frames=300)
    assert same_bits(got, numpy.stack([mono, mono], axis=1))


@pytest.mark.parametrize("kwargs,error,message", [
    ({"seconds": 1, "frames": 10}, plexa.ArgumentError, "plexa.render: give seconds or frames, not both"),
    ({"frames": 1.5}, plexa.BadValueError,
     "plexa.render: frames must be a whole number of frames (0 or more), got 1.5"),
    ({"frames": -1}, plexa.BadValueError, "plexa.render: frames must be a whole number of frames (0 or more), got -1"),
    ({"seconds": "x"}, plexa.BadValueError,
     "plexa.render: seconds must be a number of seconds (0 or more), got the string \"x\""),
    ({"seconds": float("nan")}, plexa.BadValueError,
     "plexa.render: seconds must be a number of seconds (0 or more), got nan"),
    ({"file": "x.wav", "format": "pcm8"}, plexa.ArgumentError,
     "plexa.render: format is \"float\", \"pcm16\" or \"pcm24\", got the string \"pcm8\""),
    ({"file": "x.wav", "rate": 0}, plexa.BadValueError, "plexa.render: rate must be a whole sample rate in Hz from 1 to 2147483647, got 0"),
    ({"file": "x.mp3"}, plexa.Error, "plexa.render: "),
    ({"rate": 44100}, plexa.ArgumentError, "plexa.render: format and rate are for files; give file= too"),
    ({"threads": 0}, plexa.BadValueError, "plexa.render: threads must be a whole number of threads from 1 to 64, got 0"),
    ({"threads": 2.5}, plexa.BadValueError,
     "plexa.render: threads must be a whole number of threads from 1 to 64, got 2.5"),
    ({"plain": 1}, plexa.ArgumentError, "plexa.render: plain is True (the plain evaluation) or False, got 1"),
])
def test_render_options_are_checked(kwargs, error, message, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    out = b1_sine.patch()
    with pytest.raises(error) as e:
        plexa.render(out, **kwargs)
    assert str(e.value).startswith(message)
    assert list(tmp_path.iterdir()) == []


def test_render_wants_an_output_module():
    osc = plexa.new("SyModuleOscSinePure")
    with pytest.raises(plexa.ArgumentError, match="plexa.render: expected a SyModuleOutFloatArray, got a SyModuleOscSinePure"):
        plexa.render(osc)
    with pytest.raises(plexa.BadValueError, match="has no input yet: call its init"):
        plexa.render(plexa.new("SyModuleOutFloatArray"))


def test_samples_from_a_file_are_the_files_frames_in_both_channels():
    import wave

    fa, rate = plexa.loadsamples(source("examples", "samples", "pluck.wav"))
    with wave.open(source("examples", "samples", "pluck.wav")) as w:
        assert (w.getnchannels(), w.getsampwidth()) == (1, 2)
        pcm = numpy.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
        expected_rate = w.getframerate()
    # 16-bit PCM read as floats is x / 32768; a mono file plays in both channels.
    expected = numpy.repeat(pcm.astype(numpy.float32) / numpy.float32(32768), 2)
    assert rate == expected_rate and same_bits(fa.numpy(), expected)
    with pytest.raises(plexa.Error, match="^plexa.loadsamples: "):
        plexa.loadsamples(source("examples", "no such file.wav"))


def stereo_patch(rate=48000):
    """A sine panned to the left, so that the two channels differ."""
    plexa.mixrate(rate)
    osc = plexa.module("SyModuleOscSinePure", pitch=440, volume=0.5)
    pan = plexa.module("SyModulePan", smp=osc, pan=-0.6)
    out = plexa.module("SyModuleOutFloatArray")
    plexa.input(out, "smp").setNumChannels(2)
    plexa.connect(pan, 0, out, 0)
    out.reset()
    return out


def test_channels_first_and_mono_shape_the_array():
    out = stereo_patch()
    with pytest.raises(plexa.ArgumentError, match="channels_first and mono shape the array"):
        plexa.render(out, frames=10, file="null", mono=True)
    plexa.clear()
    plain = plexa.render(stereo_patch(), frames=1000)
    plexa.clear()
    first = plexa.render(stereo_patch(), frames=1000, channels_first=True)
    plexa.clear()
    mono = plexa.render(stereo_patch(), frames=1000, mono=True)
    assert first.shape == (2, 1000) and first.flags["C_CONTIGUOUS"] and same_bits(first, plain.T)
    # The mean of the channels, computed in double and rounded once.
    expected = ((plain[:, 0].astype(numpy.float64) + plain[:, 1].astype(numpy.float64)) / 2).astype(numpy.float32)
    assert mono.shape == (1000,) and same_bits(mono, expected)
    assert not same_bits(plain[:, 0], plain[:, 1])


def test_sample_rate_sets_the_rate_of_the_whole_patch():
    at_48k = plexa.render(stereo_patch(48000), frames=2000)
    plexa.clear()
    moved = plexa.render(stereo_patch(8000), frames=2000, sample_rate=48000)
    assert same_bits(moved, at_48k)
    plexa.clear()
    out = stereo_patch(8000)
    plexa.mixrate(44100)
    late = plexa.module("SyModuleOscSinePure", pitch=220)  # made after a later mixrate(): another rate
    plexa.input(out, "smp").connect(late, 0)
    with pytest.raises(plexa.BadValueError, match=r"different mix rates \(SyModuleOutFloatArray at 8000 Hz, "
                                                  r"SyModuleOscSinePure at 44100 Hz\)"):
        plexa.render(out, frames=10, sample_rate=48000)
    with pytest.raises(plexa.BadValueError, match="sample_rate must be a whole rate in Hz"):
        plexa.render(out, frames=10, sample_rate=0.5)


def test_other_python_threads_run_while_the_plugin_renders():
    import sys
    import threading
    import time

    out = stereo_patch()
    go, done = threading.Event(), threading.Event()
    count = [0]

    def other():
        go.wait()
        while not done.is_set():
            count[0] += 1
            time.sleep(0.0001)

    interval = sys.getswitchinterval()
    sys.setswitchinterval(100)  # no forced switches: the other thread runs only where the GIL is given up
    worker = threading.Thread(target=other)
    worker.start()
    try:
        go.set()
        plexa.render(out, seconds=10)
        during = count[0]
    finally:
        done.set()
        sys.setswitchinterval(interval)
        worker.join()
    assert during > 0


def test_audio_shows_a_player_and_a_waveform_in_a_notebook():
    import base64
    import io
    import re
    import wave

    frames = numpy.zeros((1000, 2), dtype=numpy.float32)
    frames[:500, 0] = 0.5
    frames[500:, 1] = -2.0  # beyond full scale: clipped in the player's file
    audio = plexa.Audio(frames.T, 8000)  # channels first is understood too
    assert repr(audio) == "<plexa.Audio: 1000 frames, 2 channels at 8000 Hz (0.125 s)>"
    page = audio._repr_html_()
    data = base64.b64decode(re.search(r'src="data:audio/wav;base64,([^"]+)"', page).group(1))
    with wave.open(io.BytesIO(data)) as w:
        assert (w.getnchannels(), w.getframerate(), w.getnframes()) == (2, 8000, 1000)
        pcm = numpy.frombuffer(w.readframes(1000), dtype="<i2").reshape(-1, 2)
    # By hand: 0.5 x 32767 = 16383.5, rounded to even 16384; -2 clipped to -1, -32767.
    assert pcm[0].tolist() == [16384, 0] and pcm[999].tolist() == [0, -32767]
    assert page.count("<line ") == 800 and "<svg" in page  # 400 columns, two channels
    with pytest.raises(plexa.BadValueError, match="expected frames of shape"):
        plexa.Audio(numpy.zeros((3, 3, 3)))


# A render to a file that a TERM ends: sent from an event, which then spins, so the partial file is
# there when the signal comes. Left at its default, TERM still ends the process by the signal and
# takes the partial file along; a handler of the program's own still runs (here it exits with 3,
# which unwinds the render); after a render the program's TERM is at its default again.
TERMINATED = r"""
import os, signal, sys
import plexa
if sys.argv[2] == "own":
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(3))
out = plexa.new("SyModuleOutFloatArray")
out.init()
if sys.argv[2] == "after":
    plexa.render(out, seconds=0.1, file=sys.argv[1])
    assert signal.getsignal(signal.SIGTERM) == signal.SIG_DFL
    os.kill(os.getpid(), signal.SIGTERM)
    sys.exit(4)
def spin():
    os.kill(os.getpid(), signal.SIGTERM)
    while True:
        pass
plexa.at(0.5, spin)
plexa.render(out, seconds=2, file=sys.argv[1])
"""


@pytest.mark.parametrize("handler,status,left", [("default", -15, []), ("own", 3, []), ("after", -15, ["out.wav"])])
def test_a_render_that_term_ends_leaves_no_partial_file(tmp_path, handler, status, left):
    import os
    import subprocess
    import sys

    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    r = subprocess.run([sys.executable, "-c", TERMINATED, str(tmp_path / "out.wav"), handler], capture_output=True,
                       text=True, env=env, timeout=60)
    assert r.returncode == status, r.stderr
    assert sorted(os.listdir(tmp_path)) == left
