"""Batch renders: one patch per parameter set, in worker processes that each load their own copy
of the plugin, or on a Dask cluster.

Every render starts from a freshly loaded plugin (plexa.restart), so its shared random source and
render tick start where a new process starts them: a render of the same parameters gives the same
bits wherever it ran, in whichever order, and the same bits as `plexa render` of the same patch
built in Lua. Renders in one process never overlap (the plugin's library-wide state is one per
process); a Dask worker that runs inside the process that asked for the batch (a cluster of
threads) hands its renders to worker processes of its own, so the caller's objects stay alive.
"""

import os
import pickle
import threading
from concurrent.futures import ProcessPoolExecutor
from concurrent.futures.process import BrokenProcessPool

from ._patch import ArgumentError, BadValueError, Error, describe_value


class WorkerError(Error, BrokenProcessPool):
    """A worker process of a batch died (killed, or out of memory) before it answered: the
    renders it had not answered are lost. Also a concurrent.futures BrokenProcessPool."""

_job_lock = threading.Lock()
_helpers = None
_helpers_lock = threading.Lock()

try:  # functions defined in a notebook or a script's __main__ travel by value
    import cloudpickle as _pickler
except ImportError:  # pragma: no cover
    _pickler = pickle


def _dumps(build):
    """The build function by value, with what it uses from its own module: a Dask worker need
    not be able to import the module it was defined in."""
    import sys

    module = sys.modules.get(getattr(build, "__module__", None) or "")
    by_value = getattr(_pickler, "register_pickle_by_value", None)
    if by_value is None or module is None or module.__name__ in ("__main__", "builtins") or \
            module.__name__.split(".")[0] == "plexa":
        return _pickler.dumps(build)
    by_value(module)
    try:
        return _pickler.dumps(build)
    finally:
        _pickler.unregister_pickle_by_value(module)


def _spawn_context():
    import multiprocessing

    return multiprocessing.get_context("spawn")


def _helper_pool():
    global _helpers
    with _helpers_lock:
        if _helpers is None:
            _helpers = ProcessPoolExecutor(min(os.cpu_count() or 1, 8), mp_context=_spawn_context())
        return _helpers


def _in_helper(payload):
    """A render handed to this process's own worker processes; a dead one raises, and the next
    render gets new workers."""
    global _helpers
    pool = _helper_pool()
    try:
        return pool.submit(_job, payload).result()
    except BrokenProcessPool as e:
        with _helpers_lock:
            if _helpers is pool:
                _helpers = None
        pool.shutdown(wait=False)
        raise WorkerError("plexa.batch: a worker process died during the render of parameter set %d" % payload[1]) from e


def _render_one(build, params, options):
    import plexa

    with _job_lock:
        plexa.restart()
        try:
            out = build(dict(params))
            return plexa.render(out, **options)
        finally:
            plexa.clear()


def _job(payload):
    """A render in a worker: (index, result) or (index, the error as text and its kind)."""
    build_bytes, index, params, options, caller = payload
    if caller == os.getpid():
        return _in_helper((build_bytes, index, params, options, None))
    try:
        build = pickle.loads(build_bytes)
        return index, _render_one(build, params, options), None
    except Exception as e:  # the caller raises it, naming the parameter set
        return index, None, "%s: %s" % (type(e).__name__, e)


def _lost(payloads, futures):
    """The error for a pool whose worker died: which renders got no answer."""
    import concurrent.futures

    concurrent.futures.wait(futures)
    lost = [p[1] for p, f in zip(payloads, futures) if f.cancelled() or isinstance(f.exception(), BrokenProcessPool)]
    shown = ", ".join(str(k) for k in lost[:10]) + (", ..." if len(lost) > 10 else "")
    error = WorkerError("plexa.batch: a worker process died (killed, or out of memory?) before it answered: "
                        "%d of %d renders got no answer (parameter sets %s)" % (len(lost), len(payloads), shown))
    error.lost = lost
    return error


def _run_in_processes(payloads, count):
    """The outcomes of the jobs, each in a worker process; a worker that dies raises WorkerError at
    once (the pool's other workers are stopped) instead of waiting for an answer that never comes."""
    pool = ProcessPoolExecutor(count, mp_context=_spawn_context())
    try:
        futures = [pool.submit(_job, p) for p in payloads]
        outcomes = []
        for f in futures:
            try:
                outcomes.append(f.result())
            except BrokenProcessPool as e:
                raise _lost(payloads, futures) from e
        return outcomes
    finally:
        pool.shutdown(wait=True, cancel_futures=True)


def _file_names(pattern, params):
    names = []
    seen = {}
    for k, p in enumerate(params):
        try:
            name = pattern.format(**p)
        except (KeyError, IndexError, ValueError) as e:
            raise BadValueError("plexa.batch: the file name %r does not fit parameter set %d (%r): %s"
                                % (pattern, k, p, e)) from e
        if name in seen:
            raise BadValueError("plexa.batch: parameter sets %d and %d would both write %s" % (seen[name], k, name))
        seen[name] = k
        names.append(name)
    return names


def batch(build, params, seconds=None, frames=None, block=None, files=None, format=None, rate=None,
          processes=None, client=None):
    """Renders build(p) for every parameter set p (a dict) and answers the results in the order of
    `params`: float32 arrays of shape (frames, 2), or, with `files` (a name pattern such as
    "out/{cutoff}_{q}.wav" filled in from each set), the files written and their statistics.

    `seconds`, `frames`, `block`, `format` and `rate` are plexa.render's. The renders run in
    `processes` worker processes (default: one per core), each with its own copy of the plugin;
    with `client=` (a dask.distributed.Client) they run on that cluster instead. `build` must be a
    function that makes the patch from a dict and answers its output module; it is sent to the
    workers by value, so a function defined in a notebook will do.
    """
    if not callable(build):
        raise ArgumentError("plexa.batch: build must be a function that makes a patch from a dict, got "
                            + describe_value(build))
    params = list(params)
    for k, p in enumerate(params):
        if not isinstance(p, dict):
            raise ArgumentError("plexa.batch: parameter set %d must be a dict, got %s" % (k, describe_value(p)))
    if processes is not None and client is not None:
        raise ArgumentError("plexa.batch: give processes or client, not both")
    if processes is not None and (isinstance(processes, bool) or not isinstance(processes, int) or processes < 1):
        raise BadValueError("plexa.batch: processes must be a whole number of worker processes (1 or more), got "
                            + describe_value(processes))
    options = {"seconds": seconds, "frames": frames, "block": block}
    names = None
    if files is not None:
        if not isinstance(files, str):
            raise ArgumentError("plexa.batch: files must be a name pattern such as \"out/{f}.wav\", got "
                                + describe_value(files))
        names = _file_names(files, params)
        for name in names:
            folder = os.path.dirname(name)
            if folder:
                os.makedirs(folder, exist_ok=True)
    else:
        if format is not None or rate is not None:
            raise ArgumentError("plexa.batch: format and rate are for files; give files= too")
    try:
        build_bytes = _dumps(build)
    except Exception as e:
        raise ArgumentError("plexa.batch: build cannot be sent to the workers: %s" % e) from e

    payloads = []
    for k, p in enumerate(params):
        o = dict(options)
        if names is not None:
            o.update(file=names[k], format=format, rate=rate)
        payloads.append((build_bytes, k, p, o, os.getpid()))
    if not payloads:
        return []

    if client is not None:
        futures = client.map(_job, payloads, pure=False)
        outcomes = client.gather(futures)
    else:
        count = min(processes or os.cpu_count() or 1, len(payloads))
        outcomes = _run_in_processes(payloads, count)

    results = [None] * len(params)
    for index, result, error in outcomes:
        if error is not None:
            raise Error("plexa.batch: the render of parameter set %d (%r) failed: %s" % (index, params[index], error))
        results[index] = result
    return results
