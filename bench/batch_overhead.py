"""batch_overhead.py: where the CPU time of one render in a batch worker goes, beside the DSP.

A batch worker renders each job as plexa._batch._render_one does: clear, seed(1) (the state of a
freshly loaded plugin), build the patch from its parameters, render it (with the event that
closes the envelope's gate), clear. This measures, in one process and as CPU time (medians of
RENDERS jobs): the whole job, and the DSP alone (the output module's calcStereoFloatArray over the
same frames on a patch built the same way), so the difference is the host's overhead: Python
building the patch, the render loop, the events, the copy into NumPy, clearing. RESTART=1 starts
each job with plexa.restart() instead of seed, as batches did before.

  PYTHONPATH=build/python /usr/bin/python3 bench/batch_overhead.py
  RENDERS=400 RESTART=1 PYTHONPATH=build/python /usr/bin/python3 bench/batch_overhead.py
"""

import os
import statistics
import time

import batch_table
import plexa


def cpu(fn):
    t0 = time.process_time()
    fn()
    return time.process_time() - t0


def main():
    renders = int(os.environ.get("RENDERS", "200"))
    restart = os.environ.get("RESTART") == "1"
    params = batch_table.grid(renders)

    def job(p):
        plexa.clear()
        plexa.restart() if restart else plexa.seed(1)
        plexa.render(batch_table.build(p), seconds=1)
        plexa.clear()

    def dsp_only(p):
        plexa.clear()
        plexa.seed(1)
        out = batch_table.build(p)
        plexa._time.forget()  # the gate's event: not part of the DSP
        buffer = plexa.floatarray(2 * 16384)
        frames = 48000
        t0 = time.process_time()
        while frames > 0:
            n = min(16384, frames)
            if n != 16384:
                plexa._plexa.fa_resize(buffer, 2 * n)
            out.calcStereoFloatArray(buffer)
            frames -= n
        spent = time.process_time() - t0
        plexa.clear()
        return spent

    for p in params[:10]:  # warm up
        job(p)
    whole = [cpu(lambda p=p: job(p)) for p in params]
    dsp = [dsp_only(p) for p in params]
    w, d = statistics.median(whole), statistics.median(dsp)
    print("%d one-second renders at 48 kHz (saw > ladder > VCA with an ADSR), start of each job: %s" % (
        renders, "plexa.restart()" if restart else "plexa.seed(1)"))
    print("whole job %.3f ms CPU, DSP %.3f ms, overhead %.3f ms (%.0f %% on top of the DSP)" % (
        1000 * w, 1000 * d, 1000 * (w - d), 100 * (w - d) / d))
    seed = statistics.median(cpu(lambda: [plexa.seed(1) for _ in range(1000)]) / 1000 for _ in range(5))
    print("plexa.seed(1) alone: %.1f us" % (1e6 * seed))


if __name__ == "__main__":
    main()
