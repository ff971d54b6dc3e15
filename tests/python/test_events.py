"""Events from Python: an event's change shows exactly from its frame on, in both evaluation
kinds; events run in the order they were scheduled and may schedule more; a ramp ends on its
frame; voices are taken over oldest first; an error inside an event stops the render."""

import numpy
import pytest

import plexa


def constant_patch():
    """An output module whose unwired input passes its reset value: what an event sets shows."""
    plexa.mixrate(48000)
    out = plexa.module("SyModuleOutFloatArray")
    plexa.input(out, "smp").setResetValue(0.25)
    out.reset()
    return out


@pytest.mark.parametrize("block", [False, True], ids=["per-sample", "block"])
@pytest.mark.parametrize("frame", [1, 63, 64, 4095, 4096, 4097, 16384, 16385])
def test_an_event_changes_its_frame_and_later_never_earlier(block, frame):
    out = constant_patch()
    plexa.at(frame / 48000, lambda t: plexa.input(out, "smp").setResetValue(0.5))
    got = plexa.render(out, frames=frame + 4100, block=block)
    assert numpy.all(got[:frame] == numpy.float32(0.25))
    assert numpy.all(got[frame:] == numpy.float32(0.5))


def test_events_run_in_order_and_may_schedule_more():
    out = constant_patch()
    seen = []
    plexa.at(0.01, lambda t: seen.append(("a", t, plexa.now())))
    plexa.at(0.01, lambda: seen.append(("b", plexa.now())))
    plexa.at(0.005, lambda t: plexa.at(0.01, lambda u: seen.append(("c", u))))
    plexa.every(0.004, lambda t: seen.append(("every", round(t * 48000))), 0, 0.012)
    plexa.render(out, frames=1000)
    # At 0.01 s (frame 480): a and b as scheduled, then c, scheduled later by an event.
    assert seen == [("every", 0), ("every", 192), ("every", 384),
                    ("a", 0.01, 0.01), ("b", 0.01), ("c", 0.01)]
    # The events belonged to that render.
    seen.clear()
    plexa.render(out, frames=1000)
    assert seen == []


def test_a_ramp_reaches_its_target_at_its_end_frame():
    out = constant_patch()
    smp = plexa.input(out, "smp")
    plexa.controlperiod(32)
    plexa.ramp(smp, 1.25, 0.01)  # 480 frames from 0.25 to 1.25, in steps every 32 frames
    got = plexa.render(out, frames=600)[:, 0]
    assert got[0] == numpy.float32(0.25)
    # At a control frame k the value is 0.25 + (k / 480); it holds until the next one.
    for k in range(32, 480, 32):
        assert got[k] == numpy.float32(0.25 + k / 480) and got[k + 31] == got[k]
    assert numpy.all(got[480:] == numpy.float32(1.25))


def test_an_error_inside_an_event_stops_the_render_and_names_the_event():
    out = constant_patch()

    def broken(t):
        out.setLevel("loud")

    plexa.at(0.5, broken)
    with pytest.raises(plexa.EventError) as e:
        plexa.render(out, seconds=1)
    message = str(e.value)
    assert message.startswith("SyModuleOutFloatArray.setLevel: argument 1 must be a number, got the string \"loud\" "
                              "(in the event at 0.5 s, frame 24000, scheduled at ")
    assert "test_events.py:" in message
    assert isinstance(e.value.__cause__, plexa.ArgumentError)
    # Nothing is left scheduled.
    assert plexa.render(out, frames=10).shape == (10, 2)


def test_a_file_render_stopped_by_an_event_leaves_no_file(tmp_path):
    out = constant_patch()
    plexa.at(0.5, lambda: out.setLevel("loud"))
    with pytest.raises(plexa.EventError):
        plexa.render(out, seconds=1, file=str(tmp_path / "x.wav"))
    assert list(tmp_path.iterdir()) == []


def test_two_voices_given_three_overlapping_notes_take_over_the_oldest():
    plexa.mixrate(1000)
    out = plexa.module("SyModuleOutFloatArray")
    pitches = {}

    def voice(i):
        inp = plexa.input(plexa.module("SyModuleOscSinePure"), "pitch")
        return {"output": inp.getModule(), "pitch": lambda hz, i=i: pitches.setdefault(i, []).append(round(hz, 6))}

    inst = plexa.instrument(voices=2, build=voice).into(plexa.input(out, "smp"))
    inst.note(0.0, 1.0, "A4")
    inst.note(0.1, 1.0, 69 + 12)
    inst.note(0.2, 1.0, "A3")  # both busy: voice 1, the oldest note's, takes it
    plexa.render(out, seconds=0.5)
    assert pitches == {1: [440.0, 220.0], 2: [880.0]}


@pytest.mark.parametrize("note,hz", [("A4", 440.0), ("A3", 220.0), ("C4", 261.625565), ("C#3", 138.591315),
                                     ("Eb2", 77.781746), (69, 440.0), (60, 261.625565)])
def test_note_names_and_midi_numbers(note, hz):
    # Equal temperament from A4 = 440 Hz; the figures by hand: 440 * 2 ** ((n - 69) / 12).
    assert plexa.hz(note) == pytest.approx(hz, abs=1e-6)


def test_bad_event_arguments_are_refused():
    with pytest.raises(plexa.BadValueError, match="plexa.at: the time must be a number of seconds"):
        plexa.at(-1, print)
    with pytest.raises(plexa.ArgumentError, match="plexa.at: expected a function to call, got 3"):
        plexa.at(1, 3)
    with pytest.raises(plexa.BadValueError, match="is not a note"):
        plexa.hz("H2")
    with pytest.raises(plexa.BadValueError, match="plexa.module: the SyModuleOscSinePure has no input 'freq'"):
        plexa.module("SyModuleOscSinePure", freq=3)


def test_an_event_that_schedules_itself_at_its_own_time_stops_the_render():
    out = constant_patch()
    calls = [0]

    def again(t):
        calls[0] += 1
        if calls[0] > 300000:  # without a cap the render would go on for ever: stop the test
            raise RuntimeError("the render went on")
        plexa.at(t, again)

    plexa.at(0.01, again)
    with pytest.raises(plexa.Error) as e:
        plexa.render(out, frames=1000)
    assert str(e.value) == ("plexa.render: more than 100000 events at frame 480 (0.01 s): does an event schedule "
                            "itself at its own time?")
    # The first call was waiting for the frame; the 100,000 it led to are the ones counted.
    assert not isinstance(e.value, plexa.EventError) and calls[0] == 100001
    assert plexa.render(out, frames=10).shape == (10, 2)  # nothing is left scheduled


def test_many_events_waiting_for_one_frame_are_no_self_scheduling_event():
    out = constant_patch()
    calls = [0]
    for _ in range(100001):
        plexa.at(0.01, lambda: calls.__setitem__(0, calls[0] + 1))
    plexa.render(out, frames=1000)
    assert calls[0] == 100001


def test_each_thread_has_its_own_schedule():
    import threading

    out_a = constant_patch()
    out_b = constant_patch()
    in_event = threading.Event()
    b_done = threading.Event()
    seen = {}

    def a_waits(t):  # thread A, 0.1 s into its render, waits for B's whole schedule-and-render
        in_event.set()
        b_done.wait(60)

    def thread_b():
        in_event.wait(60)
        try:
            plexa.at(0.05, lambda t: plexa.input(out_b, "smp").setResetValue(0.5))  # before A's current time
            got = plexa.render(out_b, frames=4800)
            seen["b"] = (got[2399, 0], got[2400, 0])
            # A's render is under way in the other thread: clear() would delete its objects.
            with pytest.raises(plexa.Error, match="plexa.clear: another thread is rendering"):
                plexa.clear()
        except BaseException as e:  # noqa: B036 - reported in the main thread
            seen["b"] = e
        finally:
            b_done.set()

    b = threading.Thread(target=thread_b)
    b.start()
    plexa.at(0.1, a_waits)
    got_a = plexa.render(out_a, frames=9600)
    b.join(60)
    assert seen["b"] == (numpy.float32(0.25), numpy.float32(0.5))
    # B's event ran in B's render only.
    assert numpy.all(got_a == numpy.float32(0.25))


@pytest.mark.parametrize("call", ["clear", "restart"])
def test_clear_or_restart_inside_an_event_is_refused_with_a_clear_error(call):
    out = constant_patch()
    plexa.at(0.01, getattr(plexa, call))
    with pytest.raises(plexa.EventError) as e:
        plexa.render(out, frames=1000)
    assert str(e.value).startswith("plexa.%s: called inside an event of a render, which still uses the objects it "
                                   "would delete; call it after plexa.render has returned (in the event at 0.01 s"
                                   % call)
    assert plexa.render(out, frames=10).shape == (10, 2)  # the patch is still there
