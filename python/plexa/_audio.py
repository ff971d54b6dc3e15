"""plexa.Audio(frames, rate): a render as a notebook shows it, a player and a small waveform. A
render itself stays a plain NumPy array; wrap it to listen: plexa.Audio(plexa.render(out), 48000)."""

import base64
import html
import io
import wave

import numpy

from ._patch import ArgumentError, BadValueError, describe_value


class Audio:
    """Frames of shape (frames, 2), (2, frames) or (frames,), and their sample rate; in a notebook
    an audio player (16-bit WAV, clipped to full scale) and the waveform (each channel's lowest
    and highest value per column)."""

    WIDTH, HEIGHT = 400, 60

    def __init__(self, frames, rate=48000):
        a = numpy.asarray(frames, dtype=numpy.float32)
        if a.ndim == 2 and a.shape[0] == 2 and a.shape[1] != 2:
            a = a.T
        if a.ndim == 1:
            a = a[:, None]
        if a.ndim != 2 or a.shape[1] not in (1, 2):
            raise BadValueError("plexa.Audio: expected frames of shape (n, 2), (2, n) or (n,), got shape %s" % (a.shape,))
        if isinstance(rate, bool) or not isinstance(rate, (int, numpy.integer)) or not 1 <= rate <= 1000000:
            raise ArgumentError("plexa.Audio: rate must be a whole sample rate in Hz, got " + describe_value(rate))
        self.frames, self.rate = a, int(rate)

    def __repr__(self):
        return "<plexa.Audio: %d frames, %d channel%s at %d Hz (%.3g s)>" % (
            len(self.frames), self.frames.shape[1], "" if self.frames.shape[1] == 1 else "s", self.rate,
            len(self.frames) / self.rate)

    def wav(self):
        """The frames as the bytes of a 16-bit WAV file."""
        pcm = numpy.round(numpy.clip(numpy.nan_to_num(self.frames), -1, 1) * 32767).astype("<i2")
        out = io.BytesIO()
        with wave.open(out, "wb") as w:
            w.setnchannels(self.frames.shape[1])
            w.setsampwidth(2)
            w.setframerate(self.rate)
            w.writeframes(pcm.tobytes())
        return out.getvalue()

    def waveform_svg(self):
        n = len(self.frames)
        channels = self.frames.shape[1]
        lane = self.HEIGHT / channels
        parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" style="background:#f4f4f4">'
                 % (self.WIDTH, self.HEIGHT)]
        if n:
            edges = numpy.linspace(0, n, min(self.WIDTH, n) + 1).astype(int)
            for c in range(channels):
                data = numpy.nan_to_num(self.frames[:, c])
                top = numpy.maximum.reduceat(data, edges[:-1])
                bottom = numpy.minimum.reduceat(data, edges[:-1])
                middle = lane * (c + 0.5)
                scale = lane / 2
                x = numpy.arange(len(top)) * self.WIDTH / len(top)
                for k in range(len(top)):
                    y1 = middle - scale * float(numpy.clip(top[k], -1, 1))
                    y2 = middle - scale * float(numpy.clip(bottom[k], -1, 1))
                    parts.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="#357"/>' % (
                        x[k], y1, x[k], max(y2, y1 + 0.5)))
        parts.append("</svg>")
        return "".join(parts)

    def _repr_html_(self):
        source = base64.b64encode(self.wav()).decode("ascii")
        return '<div><code>%s</code><br>%s<br><audio controls src="data:audio/wav;base64,%s"></audio></div>' % (
            html.escape(repr(self)), self.waveform_svg(), source)
