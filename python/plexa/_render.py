"""Rendering an output module: into a NumPy array, or into an audio file as the plexa command
writes it. The render runs in chunks that are whole multiples of the output module's 4096-frame
blocks, so a block-mode render cut into chunks is evaluated in exactly the blocks one long call
would use; one float array serves every chunk, and each chunk is copied once, into the result.
A scheduled event ends a chunk at its frame, so it changes that frame and later ones."""

import math
import sys

import numpy

from . import _blockreads, _channels, _plexa
from ._patch import ArgumentError, BadValueError, describe_value, is_output

CHUNK_FRAMES = 4 * 4096
FORMATS = ("float", "pcm16", "pcm24")
# The ranges the plexa command holds its options to too, (lo, hi) by name from the runtime.
LIMITS = _plexa.LIMITS
# The largest sample rate a file's header holds.
MAX_RATE = LIMITS["filerate"][1]
# More than this many seconds of audio only with force=True: a mistyped length, or an event far
# later than meant, would otherwise run for days and fill the disk (or the memory).
LONGEST_UNFORCED = 24 * 3600


def _whole(v):
    return not isinstance(v, bool) and isinstance(v, (int, float, numpy.integer, numpy.floating)) and \
        math.isfinite(v) and v == math.floor(v)


def frame_count(out, seconds, frames, scheduled=None, force=False):
    """The number of frames a render of `seconds` or `frames` makes; with neither, `scheduled`
    (the events' length) if there is one, else 10 seconds. Every length passes the same checks."""
    mix = out.getMixRate()
    if frames is not None and seconds is not None:
        raise ArgumentError("plexa.render: give seconds or frames, not both")
    if frames is not None:
        if not _whole(frames) or frames < 0:
            raise BadValueError("plexa.render: frames must be a whole number of frames (0 or more), got "
                                + describe_value(frames))
        n = int(frames)
        length = "%d frames" % n
    elif seconds is None and scheduled is not None:
        from . import _time
        n = scheduled
        length = "%.6g s (to the last event and the %.6g s tail)" % (n / mix, _time.tail())
    else:
        if seconds is None:
            seconds = 10
        if isinstance(seconds, bool) or not isinstance(seconds, (int, float, numpy.integer, numpy.floating)) \
                or seconds != seconds or seconds < 0 or seconds == math.inf:
            raise BadValueError("plexa.render: seconds must be a number of seconds (0 or more), got "
                                + describe_value(seconds))
        n = math.floor(seconds * mix + 0.5)
        length = "%.6g s" % seconds
    if n > 2 ** 40:
        raise BadValueError("plexa.render: %s is far too long to render" % length)
    span = n / mix
    if span > LONGEST_UNFORCED and not force:
        days, hours = int(span // 86400), (span % 86400) / 3600
        when = "%d day%s %.1f hours" % (days, "" if days == 1 else "s", hours) if days >= 1 else "%.1f hours" % hours
        raise BadValueError(("plexa.render: %s: %d frames at %g Hz are %s of audio (%.1f GB as float stereo), more "
                             "than 24 hours; add force=True to render that much") % (length, n, mix, when, n * 8 / 1e9))
    return n


def _check_out(out):
    if not is_output(out):
        raise ArgumentError("plexa.render: expected a SyModuleOutFloatArray, got " + describe_value(out))
    if out.getNumInputs() == 0:
        raise BadValueError("plexa.render: the SyModuleOutFloatArray has no input yet: call its init() first")


_warned = set()


def _warn_once(text):
    """Each warning once per run, on standard error, as the Lua host tells it."""
    if text not in _warned:
        _warned.add(text)
        sys.stderr.write("plexa: warning: " + text + "\n")


# Modules whose rate the code set itself (setMixRate), so that a render at the plugin's 8000 Hz
# default is warned of only where nobody chose that rate, as in the Lua host.
_rate_set = set()
_DEFAULT_RATE = 8000


def _track_rates():
    import functools

    module_class = sys.modules["plexa.types"].SyModule
    set_mix_rate = module_class.setMixRate

    @functools.wraps(set_mix_rate)
    def setMixRate(self, *args):
        _rate_set.add(self)
        return set_mix_rate(self, *args)

    module_class.setMixRate = setMixRate


if "SyModule" in getattr(sys.modules.get("plexa.types"), "__dict__", {}):
    _track_rates()


def _warn_of_the_default_rate(out):
    from ._patch import session

    if session.mix_rate is None and out not in _rate_set and out.getMixRate() == _DEFAULT_RATE:
        _warn_once("the output module runs at 8000 Hz, the plugin's default, because no mix rate was set: "
                   "call plexa.mixrate(48000) before creating modules (or setMixRate on each)")


def _over_full_scale(file, peak):
    # A float file keeps samples beyond full scale, but a player or a conversion to integers
    # clips them there: the render sounds other than it looked.
    return ("%s peaks at %+.1f dBFS (%.4g), beyond full scale: players clip its float samples at 0 dBFS; "
            "lower the level (out.setLevel)") % (file, 20 * math.log10(peak), peak)


def _modules_reached(out):
    """Every module the output module reaches through wires, itself first (each once)."""
    seen, order, todo = set(), [], [out]
    while todo:
        m = todo.pop()
        if m in seen:
            continue
        seen.add(m)
        order.append(m)
        for i in range(m.getNumInputs()):
            inp = m.getInputById(i)
            for k in range(inp.getNumConnections()):
                source = inp.getConnectionById(k).getModule()
                if source is not None and source not in seen:
                    todo.append(source)
    return order


def set_sample_rate(out, sample_rate, context="plexa.render"):
    """sample_rate=: the mix rate of every module the output reaches, which must share one rate."""
    if not _whole(sample_rate) or not 1 <= sample_rate <= 1000000:
        raise BadValueError("%s: sample_rate must be a whole rate in Hz (1 to 1000000), got %s"
                            % (context, describe_value(sample_rate)))
    modules = _modules_reached(out)
    rates = {}
    for m in modules:
        rates.setdefault(m.getMixRate(), m)
    if len(rates) > 1:
        shown = ", ".join("%s at %g Hz" % (_plexa.classname(m), r) for r, m in sorted(rates.items()))
        raise BadValueError("%s: the patch's modules run at different mix rates (%s): sample_rate= sets one rate for "
                            "all of them, so make them at one rate (plexa.mixrate before the first module)"
                            % (context, shown))
    for m in modules:
        m.setMixRate(float(sample_rate))


def _shaped(result, channels_first, mono):
    if mono:
        return ((result[:, 0].astype(numpy.float64) + result[:, 1]) / 2).astype(numpy.float32)
    if channels_first:
        return numpy.ascontiguousarray(result.T)
    return result


def render(out, seconds=None, frames=None, block=None, file=None, format=None, rate=None, threads=None,
           channels_first=False, mono=False, sample_rate=None, plain=None, force=False):
    """Renders a SyModuleOutFloatArray.

    Without `file`: answers a float32 NumPy array of shape (frames, 2). With `file` (a path whose
    extension picks WAV, FLAC or AIFF, "-" for raw float32 on standard output, "null" for
    nowhere): writes it as the plexa command does and answers {"frames", "rate", "peak", "rms",
    "file"}. `seconds` (default 10, or up to the last event plus plexa.tail() when events are
    scheduled) or `frames`; `block` sets the output module's block mode (None: as the patch left
    it); `format` "float", "pcm16" or "pcm24"; `rate` the file's sample rate only (default the
    module's mix rate); `threads` the plugin's render threads for block mode (1 ... 64, the same
    bits as on one; the count stays for later renders); `plain` True renders this one by the plain
    evaluation, every fast path off (slow: the reference whose bits every render must have).
    Scheduled events (plexa.at, plexa.every, ramps, notes) run at their frames. For an array,
    `channels_first=True` gives the shape (2, frames) and `mono=True` the shape (frames,), the
    mean of the two channels (the channel itself when both are equal). `sample_rate` sets the mix
    rate of every module the output reaches first (they must share one rate: an error says which
    differ). More than 24 hours of audio, however the length comes about, only with `force=True`.
    """
    from . import _time

    _check_out(out)
    if file is not None and (not isinstance(file, str) or file == ""):
        raise ArgumentError("plexa.render: file must name the output (a path, \"-\" or \"null\"), got "
                            + describe_value(file))
    if format is not None and format not in FORMATS:
        raise ArgumentError("plexa.render: format is \"float\", \"pcm16\" or \"pcm24\", got " + describe_value(format))
    if file is None and (format is not None or rate is not None):
        raise ArgumentError("plexa.render: format and rate are for files; give file= too")
    if file is not None and (channels_first or mono):
        raise ArgumentError("plexa.render: channels_first and mono shape the array; a file holds its frames as "
                            "the format does")
    if sample_rate is not None:
        set_sample_rate(out, sample_rate)

    mix = out.getMixRate()
    try:
        scheduled = _time.scheduled_frames(mix)  # with events: up to the last one plus the tail
    except OverflowError:  # an event so late that its frame is beyond every number
        scheduled = math.inf
    total = frame_count(out, seconds, frames, scheduled, force)

    if rate is None:
        rate = math.floor(mix + 0.5)
    if not _whole(rate) or rate < 1 or rate > MAX_RATE:
        raise BadValueError("plexa.render: rate must be a whole sample rate in Hz from 1 to %d, got %s"
                            % (MAX_RATE, describe_value(rate)))
    rate = int(rate)

    if block is not None:
        out.setEnableBlockMode(1 if block else 0)
    if threads is not None:
        lo, hi = LIMITS["threads"]
        if not _whole(threads) or threads < lo or threads > hi:
            raise BadValueError("plexa.render: threads must be a whole number of threads from %d to %d, got %s"
                                % (lo, hi, describe_value(threads)))
        setting = _plexa.new("SyRenderThreads")
        setting.setNumThreads(int(threads))
        _plexa.delete(setting)
    if plain is not None and not isinstance(plain, bool):
        raise ArgumentError("plexa.render: plain is True (the plain evaluation) or False, got " + describe_value(plain))

    _warn_of_the_default_rate(out)
    _channels.warn_before_render(out)
    _blockreads.warn_before_render(out)
    sink = None
    result = None
    if file is not None:
        if file == "-":
            sys.stdout.flush()
        sink = _plexa.Sink(file, format or "", rate, total, mix)
    else:
        result = numpy.empty((total, 2), dtype=numpy.float32)

    chunk = min(CHUNK_FRAMES, total)
    buffer = _plexa.floatarray(2 * chunk)
    # The plugin computes each chunk with the GIL released: other Python threads run meanwhile.
    calc_id = type(out).calcStereoFloatArray._method_id
    call_released = _plexa.call_released

    def calc(array):
        call_released(calc_id, out, array)

    done = [0]
    # The sink goes as soon as the render ends, also when it fails (a traceback keeps the frame).
    sinks = [sink] if sink is not None else []
    sink = None

    def render_chunk(n, resized):
        if resized:
            _plexa.fa_resize(buffer, 2 * n)
        calc(buffer)
        if sinks:
            sinks[0].write(buffer, n)
        else:
            _plexa.fa_copy_frames(buffer, result, done[0], n)
        done[0] += n

    # The plain evaluation for this render only: the switch goes back to what it was after it.
    switch = _plexa.new("SyPlainEvaluation") if plain is not None else None
    before = switch.getEnabled() if switch is not None else None
    try:
        if switch is not None:
            switch.setEnabled(1 if plain else 0)
        _time.render_frames(mix, total, chunk, render_chunk)
        stats = sinks[0].close() if sinks else None
    finally:
        if switch is not None:
            switch.setEnabled(before)
            _plexa.delete(switch)
        _plexa.delete(buffer)
        sinks.clear()
    if result is not None:
        return _shaped(result, channels_first, mono)
    peak = max(stats["peak"])
    if stats.pop("float_file") and peak > 1:
        _warn_once(_over_full_scale(file, peak))
    stats["rate"] = rate
    stats["file"] = file
    return stats
