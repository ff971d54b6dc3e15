"""Music over time: events at exact frames of a render, tempo and note names, automation (ramps
and envelopes), instruments with voices, scores, and two shorthands for building patches. The
same events, with the same semantics and numbers, as the Lua host's.

Time belongs to the host. A render counts frames of its output module's mix rate; an event is a
Python call made between two rendered frames. The renderer renders up to an event's frame, calls
it and goes on, so what an event changes shows from that frame on, never earlier, sample by
sample and in blocks alike (in block mode the block simply ends at the event's frame). The plugin
is only ever called through its published methods, as a host embedding it would.
"""

import heapq
import math
import os
import sys
import threading
import weakref

import numpy

from . import _channels, _plexa, _units
from ._patch import ArgumentError, BadValueError, Error, _class_names, describe_value as describe, is_module, output, input

_PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))


class EventError(Error):
    """An error inside an event: the render stopped. The event's own exception is __cause__."""


def _isa(v, class_name):
    return _plexa.classname(v) is not None and class_name in _class_names and _plexa.isa(v, class_name)


def _is_number(v):
    """A finite number (NumPy's too), not a boolean."""
    if isinstance(v, bool):
        return False
    if isinstance(v, (int, numpy.integer)):
        return True
    return isinstance(v, (float, numpy.floating)) and math.isfinite(v)


def _check_number(v, context, what):
    if not _is_number(v):
        raise ArgumentError("%s: %s must be a number, got %s" % (context, what, describe(v)))
    return v


def _check_seconds(v, context, what):
    if not _is_number(v) or v < 0:
        raise BadValueError("%s: %s must be a number of seconds (0 or more), got %s" % (context, what, describe(v)))
    return v


def _here():
    """"file:line" of the Python code outside this package that led here."""
    frame = sys._getframe(1)
    while frame is not None:
        path = os.path.abspath(frame.f_code.co_filename)
        if os.path.dirname(path) != _PACKAGE_DIR:
            return "%s:%d" % (frame.f_code.co_filename, frame.f_lineno)
        frame = frame.f_back
    return None


def _fmt(seconds):
    return "%.6g" % seconds


def _frame_of(seconds, rate):
    return math.floor(seconds * rate + 0.5)


# --- the schedule --------------------------------------------------------------------------------

class _Event:
    __slots__ = ("time", "serial", "fn", "where", "frame")

    def __init__(self, time, serial, fn, where, frame=None):
        self.time, self.serial, self.fn, self.where, self.frame = time, serial, fn, where, frame

    def __lt__(self, other):
        return (self.frame, self.serial) < (other.frame, other.serial)


class _Active:
    def __init__(self, rate):
        self.rate = rate
        self.frame = 0
        self.heap = []


class _Settings:
    """What a script sets for every render of the process: the tail, the tempo, the control period."""

    def __init__(self):
        self.tail = 2
        self.bpm = 120
        self.control_period = 32


_settings = _Settings()


class _State(threading.local):
    """The schedule of one thread: events scheduled in a thread belong to that thread's next
    render, and an event's time is judged against the render under way in the same thread only.
    Before a render, events wait in `pending` with their times in seconds; the render turns the
    times into frames of its mix rate and keeps the events in a heap ordered by frame and then by
    the order they were scheduled in. The tail, tempo and control period are the process's."""

    def __init__(self):
        self.pending = []
        self.serial = 0
        self.last_time = None  # the latest time anything scheduled reaches: a render's default length
        self.active = None  # the render with events under way in this thread
        self.rendering = 0  # renders under way in this thread (an event may not start another)
        self.instruments = weakref.WeakSet()
        self.running = {}  # object -> {aspect -> the ramp moving it}

    tail = property(lambda self: _settings.tail, lambda self, v: setattr(_settings, "tail", v))
    bpm = property(lambda self: _settings.bpm, lambda self, v: setattr(_settings, "bpm", v))
    control_period = property(lambda self: _settings.control_period,
                              lambda self, v: setattr(_settings, "control_period", v))


_state = _State()
# Renders under way in every thread of the process: clear() deletes the objects of them all.
_renders = [0]
_renders_lock = threading.Lock()

# More events than this scheduled at a frame while the render is at that frame can only be an
# event that keeps scheduling itself there. Events that were waiting when the frame came, however
# many, are not counted: they are finite.
MAX_EVENTS_PER_FRAME = 100000


def forget():
    """plexa.clear(): no events in this thread, the tempo, tail and control period as at the start."""
    _state.__init__()
    _settings.__init__()


def check_no_render(context):
    """clear() and restart() delete every object of the process: never while a render uses them."""
    if _state.rendering:
        raise Error("%s: called inside an event of a render, which still uses the objects it would delete; "
                    "call it after plexa.render has returned" % context)
    with _renders_lock:
        if _renders[0]:
            raise Error("%s: another thread is rendering, and it would delete the objects of every thread; "
                        "call it once that render has returned" % context)


def _reach(t):
    if _state.last_time is None or t > _state.last_time:
        _state.last_time = t


def _schedule(time, fn, where, context):
    """Schedules fn(time) at `time` seconds from the render's start."""
    _state.serial += 1
    e = _Event(time, _state.serial, fn, where)
    active = _state.active
    if active is not None:
        e.frame = _frame_of(time, active.rate)
        if e.frame < active.frame:
            raise BadValueError("%s: %s s is before the render's current time %s s" % (
                context, _fmt(time), _fmt(active.frame / active.rate)))
        heapq.heappush(active.heap, e)
    else:
        _state.pending.append(e)


def _schedule_frame(frame, fn, where):
    """During a render only: fn at a frame (not before the current one)."""
    _state.serial += 1
    active = _state.active
    heapq.heappush(active.heap, _Event(frame / active.rate, _state.serial, fn, where, frame))


def _with_time(fn):
    """An event is called with its time; one that takes no argument is called without it."""
    import inspect

    try:
        inspect.signature(fn).bind(0)
    except TypeError:
        try:
            inspect.signature(fn).bind()
        except TypeError:
            return fn
        return lambda _t: fn()
    except ValueError:  # no signature to read (some built-ins): as it is
        pass
    return fn


def now():
    """Seconds from the render's start of the frame being reached; 0 outside a render."""
    active = _state.active
    if active is None:
        return 0
    return active.frame / active.rate


def at(time, fn):
    """fn(time) runs when the render reaches `time` (seconds from its start, rounded to the nearest
    frame of the output module's mix rate)."""
    _check_seconds(time, "plexa.at", "the time")
    if not callable(fn):
        raise ArgumentError("plexa.at: expected a function to call, got " + describe(fn))
    _reach(time)
    _schedule(time, _with_time(fn), _here(), "plexa.at")


def every(period, fn, start=None, end=None):
    """fn(time) at start, start + period, ... while before `end` (for ever without it). Each
    repetition is scheduled when the one before it runs."""
    if not _is_number(period) or period <= 0:
        raise BadValueError("plexa.every: the period must be a number of seconds above 0, got " + describe(period))
    if not callable(fn):
        raise ArgumentError("plexa.every: expected a function to call, got " + describe(fn))
    if start is None:
        start = now()
    _check_seconds(start, "plexa.every", "the start time")
    if end is not None:
        _check_seconds(end, "plexa.every", "the end time")
    if end is not None and start >= end:
        return
    if end is not None:
        _reach(start + (math.ceil((end - start) / period) - 1) * period)
    else:
        _reach(start)  # an endless repetition does not make a render longer
    where = _here()
    count = [0]
    fn = _with_time(fn)

    def occurrence(t):
        fn(t)
        count[0] += 1
        next_time = start + count[0] * period
        if end is None or next_time < end:
            _schedule(next_time, occurrence, where, "plexa.every")

    _schedule(start, occurrence, where, "plexa.every")


def tail(seconds=None):
    """How long a render goes on after the last scheduled time when no length is given (2 s
    unless set); without an argument, the current tail."""
    if seconds is None:
        return _state.tail
    _state.tail = _check_seconds(seconds, "plexa.tail", "the tail")


# --- rendering with events -----------------------------------------------------------------------

def scheduled_frames(rate):
    """The default length of a render in frames when events are scheduled, or None."""
    if _state.active is not None:
        raise Error("plexa.render: a render cannot start inside an event of another render")
    if not _state.pending or _state.last_time is None:
        return None
    return _frame_of(_state.last_time + _state.tail, rate)


def _run(e):
    try:
        e.fn(e.time)
    except Exception as err:
        where = ", scheduled at " + e.where if e.where else ""
        raise EventError("%s (in the event at %s s, frame %d%s)" % (err, _fmt(e.time), e.frame, where)) from err


def _forget_schedule():
    _state.pending = []
    _state.last_time = None
    _state.active = None
    _state.running = {}
    for inst in list(_state.instruments):
        inst._free()


def render_frames(rate, frames, chunk, render_chunk):
    """The render loop: render_chunk(n, resized) renders the next n frames (n <= chunk; resized
    when n differs from the chunk before). Scheduled events run at their frames of `rate` and end
    a chunk there. The events belong to this render: afterwards the schedule is empty, also
    after an error."""
    _state.rendering += 1
    with _renders_lock:
        _renders[0] += 1
    try:
        _render_frames(rate, frames, chunk, render_chunk)
    finally:
        with _renders_lock:
            _renders[0] -= 1
        _state.rendering -= 1


def _render_frames(rate, frames, chunk, render_chunk):
    if not _state.pending:
        done, size = 0, chunk
        while done < frames:
            n = min(chunk, frames - done)
            render_chunk(n, n != size)
            size = n
            done += n
        return
    active = _Active(rate)
    heap = active.heap
    try:
        for e in _state.pending:
            e.frame = _frame_of(e.time, rate)
            heapq.heappush(heap, e)
        _state.pending = []
        _state.active = active
        done, size = 0, chunk
        while done < frames:
            count = 0
            waiting = _state.serial  # events with a later serial were scheduled at this frame
            while heap and heap[0].frame <= done:
                if heap[0].serial > waiting:
                    count += 1
                if count > MAX_EVENTS_PER_FRAME:
                    raise Error("plexa.render: more than %d events at frame %d (%s s): does an event schedule "
                                "itself at its own time?" % (MAX_EVENTS_PER_FRAME, done, _fmt(done / rate)))
                _run(heapq.heappop(heap))
            n = frames - done
            if heap and heap[0].frame - done < n:
                n = heap[0].frame - done
            if n > chunk:
                n = chunk
            render_chunk(n, n != size)
            size = n
            done += n
            active.frame = done
    finally:
        _forget_schedule()


# --- tempo and notes -----------------------------------------------------------------------------

def tempo(bpm=None):
    """Sets the tempo that plexa.beats counts in (120 until set); without an argument, answers it."""
    if bpm is None:
        return _state.bpm
    if not _is_number(bpm) or bpm <= 0:
        raise BadValueError("plexa.tempo: expected beats per minute (a number above 0), got " + describe(bpm))
    _state.bpm = bpm


def beats(n):
    """n beats at the tempo, in seconds."""
    _check_number(n, "plexa.beats", "the number of beats")
    # As a float first, as the Lua host does: a NumPy integer times 60 would wrap around.
    return float(n) * 60 / _state.bpm


_PITCH_CLASS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def _bad_note(context, v):
    raise BadValueError(("%s: %s is not a note: give a name (a letter A to G, then # or b if any, then the "
                         "octave: \"A4\" is 440 Hz, \"C#3\", \"Eb2\") or a MIDI note number (69 is A4)")
                        % (context, describe(v)))


def _note_number(v, context):
    import re

    if _is_number(v):
        return v
    if not isinstance(v, str):
        _bad_note(context, v)
    m = re.fullmatch(r"\s*([A-Ga-g])([#b]*)(-?[0-9]+)\s*", v)
    if m is None:
        _bad_note(context, v)
    letter, accidentals, octave = m.groups()
    return (int(octave) + 1) * 12 + _PITCH_CLASS[letter.upper()] + accidentals.count("#") - accidentals.count("b")


def midi(name):
    """The MIDI note number of a note name: midi("A4") = 69 (C4 is 60)."""
    return _note_number(name, "plexa.midi")


def _hz(v, context):
    n = _note_number(v, context)
    return 440 * 2 ** ((n - 69) / 12)


def hz(note):
    """hz("A4") = 440, hz("C#3"), hz(69): equal temperament on A4 = 440 Hz."""
    return _hz(note, "plexa.hz")


# --- automation ----------------------------------------------------------------------------------

def controlperiod(frames=None):
    """How often ramps and envelopes update what they move (32 frames until set); without an
    argument, the current period."""
    if frames is None:
        return _state.control_period
    if not (_is_number(frames) and frames == math.floor(frames)) or frames < 1 or frames > 1 << 30:
        raise BadValueError("plexa.controlperiod: expected a whole number of frames (1 or more), got "
                            + describe(frames))
    _state.control_period = int(frames)


class Target:
    """What a ramp or an envelope moves: an object, an aspect of it, get() and set(v)."""

    def __init__(self, obj, aspect, get, set):
        self.object, self.aspect, self.get, self.set = obj, aspect, get, set


def _input_target(inp, aspect):
    if aspect == "reset":
        return Target(inp, aspect, inp.getResetValue, inp.setResetValue)
    getter, setter = (inp.getOffset, inp.setOffset) if aspect == "offset" else (inp.getLevel, inp.setLevel)

    def set(v):
        setter(v)
        # An unwired input holds its value until its reset value is set again; per sample it is
        # computed afresh. Setting it keeps both evaluation kinds in step.
        if inp.getNumConnections() == 0:
            inp.setResetValue(inp.getResetValue())

    return Target(inp, aspect, getter, set)


def _level_target(obj, aspect):
    if aspect == "offset":
        return Target(obj, aspect, obj.getOffset, obj.setOffset)
    return Target(obj, aspect, obj.getLevel, obj.setLevel)


_TARGET_FORMS = ("an input (its reset value), a wire (its level), the output module (its level), "
                 "(module, \"input\"), (module, \"input\", \"level\"|\"offset\"|\"reset\"), "
                 "(input, \"level\"|\"offset\"|\"reset\") or (wire, \"level\"|\"offset\")")


def _is_tuple(v):
    return isinstance(v, (tuple, list))


def target_of(v, context):
    if isinstance(v, Target):
        return v
    obj, a, b = v, None, None
    if _is_tuple(v):
        if not 1 <= len(v) <= 3:
            raise ArgumentError("%s: a target is %s" % (context, _TARGET_FORMS))
        obj, a, b = (list(v) + [None, None])[:3]

    def wrong(what):
        raise ArgumentError("%s: %s; a target is %s" % (context, what, _TARGET_FORMS))

    if a is not None and not isinstance(a, str):
        wrong("expected a name after the object, got " + describe(a))
    if _isa(obj, "SyInput"):
        if b is not None:
            wrong("an input takes one name after it")
        aspect = a or "reset"
        if aspect not in ("reset", "level", "offset"):
            wrong("an input has a \"reset\" value, a \"level\" and an \"offset\", not \"%s\"" % aspect)
        return _input_target(obj, aspect)
    if _isa(obj, "SyConnection"):
        if b is not None:
            wrong("a wire takes one name after it")
        aspect = a or "level"
        if aspect not in ("level", "offset"):
            wrong("a wire has a \"level\" and an \"offset\", not \"%s\"" % aspect)
        return _level_target(obj, aspect)
    if _isa(obj, "SyModuleOutFloatArray") and (a is None or (a == "level" and b is None)):
        return _level_target(obj, "level")
    if is_module(obj):
        if a is None:
            wrong("name one of the %s's inputs, as in (module, \"freq\")" % _plexa.classname(obj))
        return target_of((input(obj, a), b) if b is not None else input(obj, a), context)
    wrong("got " + describe(v))


def target(*parts):
    """plexa.target(input), plexa.target(module, "input" [, "level"|"offset"|"reset"]), ...: what a
    ramp or an envelope moves."""
    return target_of(parts if len(parts) != 1 else parts[0], "plexa.target")


def _shape_of(curve, context):
    if curve is None or curve in ("linear", "lin") or (curve == 0 and not isinstance(curve, bool)):
        return "lin"
    if curve in ("exp", "exponential"):
        return "exp"
    if _is_number(curve):
        return curve
    raise ArgumentError(("%s: the curve is \"linear\", \"exp\" or a number (the bend: below 0 moves fast "
                         "first, above 0 slow first), got %s") % (context, describe(curve)))


def _check_shape(shape, start, to, context):
    if shape == "exp" and not (start != 0 and to != 0 and (start > 0) == (to > 0)):
        raise BadValueError(("%s: an exponential move needs both ends on the same side of 0, not %s to %s "
                             "(use \"linear\" or a number as the curve)") % (context, _fmt(start), _fmt(to)))


def _expm1(u):
    """e^u - 1 as the Lua host computes it (Kahan's form: dividing by log(e^u) takes the rounding
    of e^u out again), so that both hosts give a bent ramp the same bits."""
    e = math.exp(u)
    if e == 1:
        return u
    m = e - 1
    if m == -1:
        return -1.0
    return m * u / math.log(e)


def _along(start, to, x, shape):
    if shape == "lin":
        return start + (to - start) * x
    if shape == "exp":
        return start * (to / start) ** x
    # (1 - e^(cx)) / (1 - e^c) cancels as the bend c nears 0 (0/0 below about 1e-16): a gentle bend
    # takes expm1, one below 2^-60 is the line; bends of 1 and more keep the plain, exact form.
    if shape <= -1 or shape >= 1:
        return start + (to - start) * (1 - math.exp(shape * x)) / (1 - math.exp(shape))
    if abs(shape) < 2.0 ** -60:
        return start + (to - start) * x
    return start + (to - start) * (_expm1(shape * x) / _expm1(shape))


class _Ramp:
    __slots__ = ("target", "to", "seconds", "shape", "where", "context", "done", "start_value", "start", "stop",
                 "period")

    def __init__(self, target, to, seconds, shape, where, context, done):
        self.target, self.to, self.seconds, self.shape = target, to, seconds, shape
        self.where, self.context, self.done = where, context, done


def _claim(r):
    """Claiming a target stops the ramp that moved it."""
    _state.running.setdefault(r.target.object, {})[r.target.aspect] = r


def _owns(r):
    by_aspect = _state.running.get(r.target.object)
    return by_aspect is not None and by_aspect.get(r.target.aspect) is r


def _begin(r):
    """Starts a ramp at the current frame of the render: from the target's value now to r.to in
    r.seconds, updated every control period and exactly at its last frame; then r.done()."""
    t = r.target
    active = _state.active
    r.start_value = t.get()
    _check_shape(r.shape, r.start_value, r.to, r.context)
    r.start = active.frame
    r.stop = r.start + _frame_of(r.seconds, active.rate)
    r.period = _state.control_period
    _claim(r)

    def step(_time=None):
        if not _owns(r):
            return
        frame = _state.active.frame
        if frame >= r.stop:
            t.set(r.to)
            _state.running[t.object].pop(t.aspect, None)
            if r.done:
                r.done()
            return
        if frame > r.start:
            t.set(_along(r.start_value, r.to, (frame - r.start) / (r.stop - r.start), r.shape))
        _schedule_frame(min(frame + r.period, r.stop), step, r.where)

    step()


def _start_ramp(target, to, seconds, shape, where, context, done=None):
    r = _Ramp(target, to, seconds, shape, where, context, done)
    if _state.active is not None:
        _begin(r)
    else:
        _check_shape(shape, target.get(), to, context)
        _reach(seconds)
        _schedule(0, lambda _t: _begin(r), where, context)


def ramp(target, to, seconds, curve=None):
    """Moves the target from where it is to `to` in `seconds`, starting now (at the render's start
    when called outside one); curve "linear" (the default), "exp" or a number (the bend)."""
    t = target_of(target, "plexa.ramp")
    if isinstance(to, str) and t.aspect == "reset" and _isa(t.object, "SyInput") and t.object.getModule() is not None:
        to = _units.port_setting(t.object.getModule(), t.object.getName(), to, "plexa.ramp")
        _units.check_outside(t.object.getModule(), t.object.getName(), to)
    _check_number(to, "plexa.ramp", "the value to move to")
    seconds = _units.seconds_setting(seconds, "plexa.ramp", "the duration")
    _check_seconds(seconds, "plexa.ramp", "the duration")
    _start_ramp(t, to, seconds, _shape_of(curve, "plexa.ramp"), _here(), "plexa.ramp")


# --- envelopes -----------------------------------------------------------------------------------

class Envelope:
    """plexa.envelope(attack, decay, sustain, release, peak=1, rest=0, curve=None, target=None):
    on() moves its target from where it is to `peak` in `attack` seconds, then to the sustain level
    (rest + sustain x (peak - rest)) in `decay`; off() moves it to `rest` in `release`."""

    def __init__(self, attack=0.01, decay=0.1, sustain=0.7, release=0.2, peak=1, rest=0, curve=None, target=None):
        self.generation = 0
        self.attack = _check_seconds(_units.seconds_setting(attack, "plexa.envelope", "attack"), "plexa.envelope", "attack")
        self.decay = _check_seconds(_units.seconds_setting(decay, "plexa.envelope", "decay"), "plexa.envelope", "decay")
        self.sustain = _check_number(sustain, "plexa.envelope", "sustain")
        self.release = _check_seconds(_units.seconds_setting(release, "plexa.envelope", "release"), "plexa.envelope", "release")
        # A peak or rest in units ("2kHz") becomes the target's number once the envelope has one.
        self.peak = peak if isinstance(peak, str) else _check_number(peak, "plexa.envelope", "peak")
        self.rest = rest if isinstance(rest, str) else _check_number(rest, "plexa.envelope", "rest")
        self.shape = _shape_of(curve, "plexa.envelope")
        self.target = target_of(target, "plexa.envelope") if target is not None else None

    def bind(self, target):
        self.target = target_of(target, "envelope.bind")
        return self

    def _bound(self, context):
        if self.target is None:
            raise Error(context + ": the envelope moves nothing yet: give plexa.envelope(..., target=input) "
                        "or call env.bind(input)")
        return self.target

    def _level(self, v, what):
        if not isinstance(v, str):
            return v
        t = self.target
        if t.aspect != "reset" or not _isa(t.object, "SyInput") or t.object.getModule() is None:
            raise BadValueError("plexa.envelope: the %s %s needs a target that takes units (an input)" % (what, describe(v)))
        return _units.port_setting(t.object.getModule(), t.object.getName(), v, "plexa.envelope")

    def _gate_on(self, where):
        self.generation += 1
        generation = self.generation
        peak, rest = self._level(self.peak, "peak"), self._level(self.rest, "rest")
        sustain = rest + self.sustain * (peak - rest)

        def then():
            if self.generation == generation:
                _start_ramp(self.target, sustain, self.decay, self.shape, where, "envelope.on")

        _start_ramp(self.target, peak, self.attack, self.shape, where, "envelope.on", then)

    def _gate_off(self, where):
        self.generation += 1
        _start_ramp(self.target, self._level(self.rest, "rest"), self.release, self.shape, where, "envelope.off")

    def on(self, time=None):
        """At `time` (now without it). A restart moves on from the value the target has, so a
        retrigger does not click."""
        self._bound("envelope.on")
        where = _here()
        if time is not None:
            _reach(_check_seconds(time, "envelope.on", "the time") + self.attack + self.decay)
        _at_or_now(time, lambda: self._gate_on(where), where, "envelope.on")

    def off(self, time=None):
        self._bound("envelope.off")
        where = _here()
        if time is not None:
            _reach(_check_seconds(time, "envelope.off", "the time") + self.release)
        _at_or_now(time, lambda: self._gate_off(where), where, "envelope.off")


def envelope(attack=0.01, decay=0.1, sustain=0.7, release=0.2, **options):
    """An envelope (see Envelope) bound to a target given as target= or with env.bind(input)."""
    return Envelope(attack, decay, sustain, release, **options)


def _at_or_now(time, fn, where, context):
    if time is None and _state.active is not None:
        return fn()
    if time is None:
        time = 0
    _check_seconds(time, context, "the time")
    _reach(time)
    _schedule(time, lambda _t: fn(), where, context)


# --- instruments ---------------------------------------------------------------------------------

def _output_of(v, context):
    if is_module(v):
        output(v, 0)
        return v, 0
    if _isa(v, "SyOutput"):
        module = v.getModule()
        for i in range(module.getNumOutputs()):
            if module.getOutputById(i) == v:
                return module, i
    if _is_tuple(v) and len(v) == 2 and is_module(v[0]):
        output(v[0], v[1])
        return v[0], v[0].getOutputIdByName(v[1]) if isinstance(v[1], str) else v[1]
    raise ArgumentError(context + ": the voice's output is a module (its first output), an output port or "
                        "(module, \"output\"), got " + describe(v))


def _input_of(v, context):
    if _isa(v, "SyInput"):
        return v
    if is_module(v):
        return input(v, 0)
    if _is_tuple(v) and len(v) == 2 and is_module(v[0]):
        return input(v[0], v[1])
    raise ArgumentError(context + ": expected an input, a module (its first input) or (module, \"input\"), got "
                        + describe(v))


class _Gate:
    __slots__ = ("envelope", "input", "low", "held")

    def __init__(self, envelope=None, inp=None, low=0, held=False):
        self.envelope, self.input, self.low, self.held = envelope, inp, low, held


def _gates_of(v, hold, context):
    """A gate: a host envelope (on and off), a trigger input (a one-frame pulse to 1 at the note's
    start) or, under `hold`, an input held at 1 for the note's length."""
    gates = []

    def add(g, held):
        if isinstance(g, Envelope):
            g._bound(context)
            gates.append(_Gate(envelope=g))
        else:
            inp = _input_of(g, context)
            low = inp.getResetValue()
            if low > 0:
                low = 0
            gates.append(_Gate(inp=inp, low=low, held=held))

    def add_all(items, held):
        if items is None:
            return
        if isinstance(items, (list, tuple)) and not (items and is_module(items[0])):
            for g in items:
                add(g, held)
        else:
            add(items, held)

    add_all(v, False)
    add_all(hold, True)
    return gates


# A fresh band-limited saw thumps: its integrator starts from 0 at the start of a cycle, where the
# settled wave is at the low end of its ramp, so the whole wave sits about half its span low and
# settles only with the integrator's leak (about 1600 samples). Half a cycle in, the settled wave
# passes 0: a voice's saw started there (its phase input's offset moved on by half a cycle) is
# settled from its first sample. A saw restarted by a sync input keeps its cycle start. As in the
# Lua host's instruments (time.lua).
_FRESH_SAW = "SyModuleOscSawDSFBLIT"


def _input_named(module, name):
    for i in range(module.getNumInputs()):
        inp = module.getInputById(i)
        if inp.getName() == name:
            return inp
    return None


def _start_saws_settled(module, seen):
    stack = [module]
    while stack:
        m = stack.pop()
        if m in seen:
            continue
        seen.add(m)
        if _plexa.classname(m) == _FRESH_SAW:
            sync, phase = _input_named(m, "sync"), _input_named(m, "phase")
            if sync is not None and phase is not None and sync.getNumConnections() == 0:
                phase.setOffset(phase.getOffset() + 0.5)
                phase.setResetValue(phase.getResetValue())  # an unwired input's block holds the value it was last given
        for i in range(m.getNumInputs()):
            inp = m.getInputById(i)
            for k in range(inp.getNumConnections()):
                source = inp.getConnectionById(k).getModule()
                if source is not None:
                    stack.append(source)


class _Voice:
    def __init__(self, index, made):
        self.index = index
        self.wires = []
        self.busy = False
        self.since = 0
        self.note = 0
        self.made = made
        self.pitch = None
        self.velocity = None


class Instrument:
    """plexa.instrument(voices, build): build(i) makes voice i's modules and answers a dict
    {"output": module or output, "pitch": target or function(hz), "gate": envelope or trigger
    input (or a list), "hold": input held during the note, "velocity": target}."""

    def __init__(self, voices, build):
        context = "plexa.instrument"
        count = voices
        if not (_is_number(count) and count == math.floor(count)) or count < 1 or count > 4096:
            raise BadValueError(context + ": voices must be a whole number from 1 to 4096, got " + describe(voices))
        if not callable(build):
            raise ArgumentError(context + ": build must be a function that makes one voice, got " + describe(build))
        self.voices = []
        self.order = 0
        self.notes = 0
        settled = set()  # the saws started settled, each once
        for i in range(1, int(count) + 1):
            v = build(i)
            if not isinstance(v, dict):
                raise ArgumentError("%s: build(%d) must answer a dict {\"output\": ..., \"pitch\": ..., \"gate\": ...}, "
                                    "got %s" % (context, i, describe(v)))
            voice = _Voice(i, v)
            voice.module, voice.output_id = _output_of(v.get("output"), context)
            if v.get("pitch") is not None:
                p = v["pitch"]
                voice.pitch = p if callable(p) and not _plexa.classname(p) else target_of(p, context).set
            if v.get("velocity") is not None:
                voice.velocity = target_of(v["velocity"], context).set
            voice.gates = _gates_of(v.get("gate"), v.get("hold"), context)
            _start_saws_settled(voice.module, settled)
            self.voices.append(voice)
        _state.instruments.add(self)

    def into(self, target):
        """Every voice's output wired into the input, each wire scaled by the velocity of the
        voice's note (0 until the voice first plays, unless the voice takes velocity itself)."""
        inp = _input_of(target, "inst.into")
        for voice in self.voices:
            wire = inp.connect(voice.module, voice.output_id)
            if wire is None:
                raise Error("inst.into: the input refused the voice's output")
            _channels.follow(voice.module, voice.output_id, inp)
            if voice.velocity is None:
                wire.setLevel(0)
            voice.wires.append(wire)
        return self

    def _free(self):
        for voice in self.voices:
            voice.busy, voice.since, voice.note = False, 0, 0
        self.order = 0

    def _allocate(self):
        """A free voice (the one free the longest), else the one playing the oldest note."""
        free = oldest = None
        for voice in self.voices:
            if not voice.busy:
                if free is None or voice.since < free.since:
                    free = voice
            elif oldest is None or voice.since < oldest.since:
                oldest = voice
        return free or oldest

    def _start_note(self, hz_value, velocity, where):
        voice = self._allocate()
        self.order += 1
        self.notes += 1
        voice.busy, voice.since, voice.note = True, self.order, self.notes
        if voice.pitch:
            voice.pitch(hz_value)
        if voice.velocity:
            voice.velocity(velocity)
        else:
            for wire in voice.wires:
                wire.setLevel(velocity)
        for g in voice.gates:
            if g.envelope:
                g.envelope._gate_on(where)
            else:
                g.input.setResetValue(1)
                if not g.held:
                    note = voice.note

                    def release(_t, g=g, note=note):
                        if voice.note == note:
                            g.input.setResetValue(g.low)

                    _schedule_frame(_state.active.frame + 1, release, where)
        return voice

    def _stop_note(self, voice, where):
        self.order += 1
        voice.busy, voice.since = False, self.order
        for g in voice.gates:
            if g.envelope:
                g.envelope._gate_off(where)
            elif g.held:
                g.input.setResetValue(g.low)

    def note(self, time, duration, pitch, velocity=1):
        """Plays a note (a name such as "C#3" or a MIDI note number) for `duration` seconds."""
        context = "inst.note"
        _check_seconds(time, context, "the time")
        _check_seconds(duration, context, "the duration")
        hz_value = _hz(pitch, context)
        if velocity is None:
            velocity = 1
        _check_number(velocity, context, "the velocity")
        where = _here()
        _reach(time + duration)

        def begin(_t):
            voice = self._start_note(hz_value, velocity, where)
            note = voice.note

            def end(_t):
                if voice.note == note and voice.busy:
                    self._stop_note(voice, where)

            _schedule(time + duration, end, where, context)

        _schedule(time, begin, where, context)


def instrument(voices=1, build=None):
    """An instrument of `voices` voices, each made by build(i); see Instrument."""
    return Instrument(voices, build)


# --- scores --------------------------------------------------------------------------------------

def score(entries, beats=False):
    """Schedules each entry: (time, fn, args...) calls fn(*args), (time, instrument, duration,
    pitch[, velocity]) plays a note; with beats=True the times and the notes' durations are in
    beats at the tempo."""
    if not isinstance(entries, (list, tuple)):
        raise ArgumentError("plexa.score: expected a list of entries (time, function or instrument, ...), got "
                            + describe(entries))

    def seconds(v):
        return _beats(v) if beats else v

    for i, e in enumerate(entries, 1):
        if not isinstance(e, (list, tuple)):
            raise ArgumentError("plexa.score: entry %d must be a tuple (time, function or instrument, ...), got %s"
                                % (i, describe(e)))
        if len(e) < 1 or not _is_number(e[0]) or e[0] < 0:
            raise BadValueError("plexa.score: entry %d: the time must be a number (0 or more), got %s"
                                % (i, describe(e[0] if e else None)))
        what = e[1] if len(e) > 1 else None
        if isinstance(what, Instrument):
            if len(e) < 3 or not _is_number(e[2]):
                raise ArgumentError("plexa.score: entry %d: a note's duration must be a number, got %s"
                                    % (i, describe(e[2] if len(e) > 2 else None)))
            what.note(seconds(e[0]), seconds(e[2]), e[3] if len(e) > 3 else None, e[4] if len(e) > 4 else None)
        elif callable(what):
            args = tuple(e[2:])
            at(seconds(e[0]), lambda _t, what=what, args=args: what(*args))
        else:
            raise ArgumentError("plexa.score: entry %d: the second element is a function or an instrument, got %s"
                                % (i, describe(what)))


_beats = beats


# --- shorthands for building patches -------------------------------------------------------------

def module(class_name, settings=None, **ports):
    """A new module, initialised and reset, with the named inputs' reset values set (a module or an output
    port as the value wires it in instead): plexa.module("SyModuleOscSinePure", pitch=440)."""
    from ._patch import new

    if not isinstance(class_name, str):
        raise ArgumentError("plexa.module: expected a class name, got " + describe(class_name))
    if settings is not None and not isinstance(settings, dict):
        raise ArgumentError("plexa.module: the settings must be a dict {port: value, ...}, got " + describe(settings))
    values = dict(settings or {})
    values.update(ports)
    m = new(class_name)
    if not is_module(m):
        raise ArgumentError("plexa.module: " + class_name + " is not a module class")
    m.init()
    m.reset()  # its start state (an oscillator needs it before it sounds); nothing is wired yet
    for name in values:
        if not isinstance(name, str):
            raise ArgumentError("plexa.module: port names are strings, got " + describe(name))
    for name in sorted(values):  # the same order every run: wires are summed in the order they were made
        value = values[name]
        inp = m.getInputByName(name)
        if inp is None:
            names = ["'" + (m.getInputById(i).getName() or "") + "'" for i in range(m.getNumInputs())]
            raise BadValueError("plexa.module: the %s has no input '%s' (its inputs: %s)"
                                % (class_name, name, ", ".join(names) if names else "none"))
        value = _units.port_setting(m, name, value, "plexa.module")
        if _is_number(value):
            _units.check_outside(m, name, value)
            inp.setResetValue(value)
        elif is_module(value) or _isa(value, "SyOutput"):
            source, index = _output_of(value, "plexa.module")
            inp.connect(source, index)
            _channels.follow(source, index, inp)
        else:
            raise ArgumentError(("plexa.module: the value for '%s' is a number (its reset value) or a module or "
                                 "output to wire in, got %s") % (name, describe(value)))
    return m


def chain(*modules):
    """Each module's first output into the next one's first input; answers the last module."""
    from ._patch import connect

    if not modules:
        raise ArgumentError("plexa.chain: expected modules to chain")
    for i, m in enumerate(modules, 1):
        if not is_module(m):
            raise ArgumentError("plexa.chain: argument %d must be a module, got %s" % (i, describe(m)))
    for a, b in zip(modules, modules[1:]):
        connect(a, 0, b, 0)
    return modules[-1]
