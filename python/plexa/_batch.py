"""Batch renders: one patch per parameter set, in worker processes that each load their own copy
of the plugin, or on a Dask cluster.

Every render starts from the state a freshly loaded plugin has (its shared random source and
render tick, set by plexa.seed(1) instead of loading the plugin again), so a render of the same parameters gives the same bits wherever it ran, in
whichever order, and the same bits as `plexa render` of the same patch built in Lua. Renders in
one process never overlap (the plugin's library-wide state is one per process); a Dask worker
that runs inside the process that asked for the batch (a cluster of threads) hands its renders to
worker processes of its own, so the caller's objects stay alive.

The jobs travel in chunks (several renders a task, so that the cost of a task is spread), at most
a few chunks a worker ahead of what the caller has taken: a streaming batch (imap, as_completed)
holds only those in the parent. A job's error comes back as the exception it raised, with the
job's index and parameters; a worker that dies loses the chunks it held, which are sent again to
new workers `retries` times before the batch raises WorkerError.
"""

import concurrent.futures
import math
import os
import pickle
import sys
import threading
import traceback
from concurrent.futures import ProcessPoolExecutor
from concurrent.futures.process import BrokenProcessPool

from ._patch import ArgumentError, BadValueError, Error, describe_value


class WorkerError(Error, BrokenProcessPool):
    """A worker process of a batch died (killed, or out of memory) before it answered, more often
    than `retries` allowed: `lost` lists the parameter sets that got no answer. Also a
    concurrent.futures BrokenProcessPool."""

    __module__ = "plexa"


class GuardError(Error):
    """A batch that would start worker processes from a script they cannot import safely: one
    without the `if __name__ == "__main__":` guard, or one read from standard input."""

    __module__ = "plexa"


_job_lock = threading.Lock()
_helpers = None
_helpers_lock = threading.Lock()

ON_ERROR = ("raise", "skip", "return")
# A chunk holds about this many frames of renders (about a second of work for a simple voice),
# and there are at least this many chunks a worker, so that the last ones do not leave most
# workers idle.
_CHUNK_FRAMES = 1 << 21
_CHUNKS_PER_WORKER = 4
# Chunks in flight a worker: enough that none waits, few enough that a streaming batch stays small.
_AHEAD_PER_WORKER = 3

try:  # functions defined in a notebook or a script's __main__ travel by value
    import cloudpickle as _pickler
except ImportError:  # pragma: no cover
    _pickler = pickle


def _dumps(build):
    """The build function by value, with what it uses from its own module: a Dask worker need
    not be able to import the module it was defined in."""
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


# --- the guard -------------------------------------------------------------------------------------

def _under_main_guard(path, line):
    """Whether line `line` of the script at `path` is inside an `if __name__ == "__main__":` block
    (or a function or class body, which importing the script does not run); None when unknown."""
    import ast

    try:
        with open(path, encoding="utf-8") as f:
            tree = ast.parse(f.read(), path)
    except (OSError, SyntaxError, ValueError):
        return None

    def is_guard(test):
        return isinstance(test, ast.Compare) and len(test.ops) == 1 and isinstance(test.ops[0], ast.Eq) and \
            {ast.unparse(test.left), ast.unparse(test.comparators[0])} in \
            ({"__name__", "'__main__'"}, {"__name__", '"__main__"'})

    def inside(statements):
        for s in statements:
            end = getattr(s, "end_lineno", s.lineno)
            if not s.lineno <= line <= end:
                continue
            if isinstance(s, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef, ast.Lambda)):
                return True
            if isinstance(s, ast.If) and is_guard(s.test):
                return True
            nested = [b for b in (getattr(s, "body", None), getattr(s, "orelse", None),
                                  getattr(s, "finalbody", None)) if isinstance(b, list)]
            for handler in getattr(s, "handlers", None) or []:
                nested.append(handler.body)
            return any(inside(b) for b in nested)
        return False

    return inside(tree.body)


def check_main_guard(context):
    """Refuses to start worker processes that would import a script which starts them again.

    The workers are started afresh (spawn) and import the caller's main script first: one whose
    top level starts a batch would start one in every worker, and a script read from standard
    input cannot be imported at all."""
    import multiprocessing.process

    if getattr(multiprocessing.process.current_process(), "_inheriting", False):
        raise GuardError("%s: called while a worker process imports the main script: put the batch under "
                         "`if __name__ == \"__main__\":` in the script" % context)
    main = sys.modules.get("__main__")
    path = getattr(main, "__file__", None)
    if path is None or getattr(getattr(main, "__spec__", None), "name", None):
        return  # an interactive session, -c, a notebook or -m: the workers do not run it
    if path in ("<stdin>", "-") or not os.path.isfile(path):
        raise GuardError("%s: the main script was read from standard input, and worker processes import the main "
                         "script: save it to a file and run that (python3 script.py), with the batch under "
                         "`if __name__ == \"__main__\":`" % context)
    frame = sys._getframe(1)
    while frame is not None and frame.f_globals is not main.__dict__:
        frame = frame.f_back
    if frame is None:
        return
    # The outermost call from the main script: at its top level only a guard keeps workers out.
    outer = frame
    while outer.f_back is not None:
        if outer.f_back.f_globals is main.__dict__:
            outer = outer.f_back
        else:
            break
    if outer.f_code.co_name != "<module>":
        return
    if _under_main_guard(path, outer.f_lineno) is False:
        raise GuardError("%s: %s:%d starts worker processes at the top level of the script, which every worker "
                         "imports and so would start workers of its own: put it under `if __name__ == "
                         "\"__main__\":`" % (context, path, outer.f_lineno))


# --- in the worker ------------------------------------------------------------------------------

def _render_one(build, params, options):
    import plexa

    with _job_lock:
        plexa.clear()
        try:
            plexa.seed(1)  # the state a freshly loaded plugin starts from, in microseconds
        except plexa.UnknownClassError:  # a plugin without SyRenderState: load it afresh
            plexa.restart()
        try:
            out = build(dict(params))
            return plexa.render(out, **options)
        finally:
            plexa.clear()


def _portable(e):
    """The job's exception as it can travel to the caller: itself when it pickles, else a
    plexa.Error of its text. Either way with the worker's traceback as a note."""
    note = "".join(traceback.format_exception(type(e), e, e.__traceback__)[1:]).rstrip()
    try:
        e.add_note("in the worker process:\n" + note)
        pickle.loads(pickle.dumps(e))
        return e
    except Exception:  # noqa: BLE001 - anything that does not travel becomes text
        plain = Error("%s: %s" % (type(e).__name__, e))
        plain.add_note("in the worker process:\n" + note)
        return plain


def _chunk_job(payload):
    """Renders a chunk in a worker: [(index, result, None) or (index, None, exception)]."""
    build_bytes, jobs, options, caller = payload
    if caller == os.getpid():
        return _in_helper((build_bytes, jobs, options, None))
    try:
        build = pickle.loads(build_bytes)
    except Exception as e:  # noqa: BLE001
        error = Error("the build function cannot be loaded in the worker: %s: %s" % (type(e).__name__, e))
        return [(index, None, error) for index, _ in jobs]
    outcomes = []
    for index, (params, extra) in jobs:
        try:
            outcomes.append((index, _render_one(build, params, dict(options, **extra) if extra else options), None))
        except Exception as e:  # noqa: BLE001 - the caller raises it, naming the parameter set
            outcomes.append((index, None, _portable(e)))
    return outcomes


def _helper_pool():
    global _helpers
    with _helpers_lock:
        if _helpers is None:
            _helpers = ProcessPoolExecutor(min(os.cpu_count() or 1, 8), mp_context=_spawn_context())
        return _helpers


def _in_helper(payload):
    """A chunk handed to this process's own worker processes; a dead one raises, and the next
    chunk gets new workers."""
    global _helpers
    pool = _helper_pool()
    try:
        return pool.submit(_chunk_job, payload).result()
    except BrokenProcessPool as e:
        with _helpers_lock:
            if _helpers is pool:
                _helpers = None
        pool.shutdown(wait=False)
        lost = [index for index, _ in payload[1]]
        raise _worker_error(lost, len(lost)) from e


# --- in the caller ------------------------------------------------------------------------------

def _worker_error(lost, total):
    lost = sorted(lost)
    shown = ", ".join(str(k) for k in lost[:10]) + (", ..." if len(lost) > 10 else "")
    error = WorkerError("plexa.batch: a worker process died (killed, or out of memory?) before it answered: "
                        "%d of %d renders got no answer (parameter sets %s)" % (len(lost), total, shown))
    error.lost = lost
    return error


def _job_error(e, index, params):
    """The job's own exception, named after its parameter set."""
    try:
        e.index, e.params = index, params
    except (AttributeError, TypeError):
        pass
    where = "plexa.batch: the render of parameter set %d (%r) failed" % (index, params)
    if len(e.args) == 1 and isinstance(e.args[0], str) and not e.args[0].startswith(where):
        e.args = ("%s: %s: %s" % (where, type(e).__name__, e.args[0]),)
    else:
        e.add_note(where)
    return e


def _chunks(count, size):
    return [list(range(k, min(k + size, count))) for k in range(0, count, size)]


def _auto_chunksize(count, workers, frames_each):
    """As many renders a chunk as make about _CHUNK_FRAMES frames, while every worker still gets
    _CHUNKS_PER_WORKER chunks or more."""
    by_length = max(1, _CHUNK_FRAMES // max(1, frames_each))
    by_balance = max(1, math.ceil(count / (workers * _CHUNKS_PER_WORKER)))
    return min(by_length, by_balance)


class _Processes:
    """Chunks on a pool of worker processes, a new pool after a death while retries are left."""

    def __init__(self, workers, retries):
        self.workers = workers
        self.pool = None

    def _pool(self):
        if self.pool is None:
            self.pool = ProcessPoolExecutor(self.workers, mp_context=_spawn_context())
        return self.pool

    def submit(self, payload):
        return self._pool().submit(_chunk_job, payload)

    def wait(self, futures):
        return concurrent.futures.wait(futures, return_when=concurrent.futures.FIRST_COMPLETED)[0]

    def outcome(self, future):
        """The chunk's outcomes, or None when its worker died (and a retry is left)."""
        try:
            return future.result()
        except BrokenProcessPool:
            return None

    def broken(self):
        """A pool whose worker died: the next chunks go to a new one."""
        if self.pool is not None:
            self.pool.shutdown(wait=False, cancel_futures=True)
            self.pool = None

    def close(self):
        if self.pool is not None:
            self.pool.shutdown(wait=True, cancel_futures=True)
            self.pool = None


class _Dask:
    """Chunks as tasks of a Dask cluster (which retries the tasks of a dead worker itself)."""

    def __init__(self, client):
        self.client = client

    def submit(self, payload):
        return self.client.submit(_chunk_job, payload, pure=False)

    def wait(self, futures):
        import distributed

        return set(distributed.wait(list(futures), return_when="FIRST_COMPLETED").done)

    def outcome(self, future):
        return future.result()

    def broken(self):
        pass

    def close(self):
        pass


def _stream(build_bytes, jobs, options, where, chunksize, retries, on_error):
    """Yields (index, result, error) as the chunks come back; a job's error is its exception.
    jobs: (params, the options of that job only or None)."""
    payload_of = lambda indices: (build_bytes, [(k, jobs[k]) for k in indices], options, os.getpid())  # noqa: E731
    todo = list(reversed(_chunks(len(jobs), chunksize)))
    ahead = max(1, _AHEAD_PER_WORKER * where.workers)
    running = {}
    retries_left = retries
    try:
        while todo or running:
            while todo and len(running) < ahead:
                indices = todo.pop()
                running[where.submit(payload_of(indices))] = indices
            died = []
            for future in where.wait(set(running)):
                indices = running.pop(future)
                outcomes = where.outcome(future)
                if outcomes is None:
                    died.append(indices)
                    continue
                for index, result, error in outcomes:
                    if error is not None:
                        error = _job_error(error, index, jobs[index][0])
                        if on_error == "raise":
                            raise error
                    yield index, result, error
            if died:
                # Every chunk of the broken pool is lost with it, answered or not.
                for future in list(running):
                    outcomes = where.outcome(future) if future.done() else None
                    if outcomes is None:
                        died.append(running.pop(future))
                lost = [k for indices in died for k in indices]
                where.broken()
                if retries_left <= 0:
                    raise _worker_error(lost, len(jobs))
                retries_left -= 1
                todo.extend(reversed(died))
    finally:
        where.close()


class _Progress:
    """progress=: a function called with (done, total), True for a bar (tqdm when installed, else
    a line on standard error), None for a tqdm bar only when standard error is a terminal and
    tqdm is installed, False for nothing."""

    def __init__(self, progress, total):
        self.call, self.bar, self.total, self.done = None, None, total, 0
        if callable(progress):
            self.call = progress
        elif progress is True or (progress is None and sys.stderr.isatty()):
            try:
                import tqdm

                self.bar = tqdm.tqdm(total=total, unit="render", desc="plexa.batch")
            except ImportError:
                if progress is True:
                    self.call = self._line
        elif progress not in (None, False):
            raise ArgumentError("plexa.batch: progress is a function (done, total), True, False or None, got "
                                + describe_value(progress))

    def _line(self, done, total):
        sys.stderr.write("\rplexa.batch: %d of %d renders" % (done, total) + ("\n" if done == total else ""))
        sys.stderr.flush()

    def step(self):
        self.done += 1
        if self.bar is not None:
            self.bar.update(1)
        if self.call is not None:
            self.call(self.done, self.total)

    def close(self):
        if self.bar is not None:
            self.bar.close()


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


def _whole_count(v, context, what, least):
    if v is None:
        return None
    if isinstance(v, bool) or not isinstance(v, int) or v < least:
        raise BadValueError("%s: %s must be a whole number (%d or more), got %s" % (context, what, least,
                                                                                   describe_value(v)))
    return v


def _prepare(context, build, params, seconds, frames, block, files, format, rate, processes, client, chunksize,
             retries, on_error, progress, render_options):
    """Checks the arguments once, for batch, imap and as_completed: (the stream, the parameter
    sets, the progress)."""
    if not callable(build):
        raise ArgumentError("%s: build must be a function that makes a patch from a dict, got %s"
                            % (context, describe_value(build)))
    params = list(params)
    for k, p in enumerate(params):
        if not isinstance(p, dict):
            raise ArgumentError("%s: parameter set %d must be a dict, got %s" % (context, k, describe_value(p)))
    if processes is not None and client is not None:
        raise ArgumentError(context + ": give processes or client, not both")
    if processes is not None and (isinstance(processes, bool) or not isinstance(processes, int) or processes < 1):
        raise BadValueError(context + ": processes must be a whole number of worker processes (1 or more), got "
                            + describe_value(processes))
    if on_error not in ON_ERROR:
        raise ArgumentError("%s: on_error is \"raise\", \"skip\" or \"return\", got %s"
                            % (context, describe_value(on_error)))
    chunksize = _whole_count(chunksize, context, "chunksize", 1)
    retries = _whole_count(retries, context, "retries", 0) or 0
    options = {"seconds": seconds, "frames": frames, "block": block}
    options.update({k: v for k, v in render_options.items() if v is not None})
    extras = [None] * len(params)
    if files is not None:
        if not isinstance(files, str):
            raise ArgumentError("%s: files must be a name pattern such as \"out/{f}.wav\", got %s"
                                % (context, describe_value(files)))
        names = _file_names(files, params)
        for name in names:
            folder = os.path.dirname(name)
            if folder:
                os.makedirs(folder, exist_ok=True)
        extras = [{"file": name, "format": format, "rate": rate} for name in names]
    elif format is not None or rate is not None:
        raise ArgumentError(context + ": format and rate are for files; give files= too")
    if files is not None and (render_options.get("channels_first") or render_options.get("mono")):
        raise ArgumentError(context + ": channels_first and mono shape arrays; with files= the renders are files")
    progress = _Progress(progress, len(params))
    try:
        build_bytes = _dumps(build)
    except Exception as e:
        raise ArgumentError("%s: build cannot be sent to the workers: %s" % (context, e)) from e
    if client is None and params:
        check_main_guard(context)

    if client is not None:
        where = _Dask(client)
        where.workers = max(1, len(client.scheduler_info().get("workers", {})))
    else:
        where = _Processes(min(processes or os.cpu_count() or 1, max(1, len(params))), retries)
    if chunksize is None:
        mix = render_options.get("sample_rate") or 48000
        each = frames if frames is not None else math.ceil((10 if seconds is None else seconds) * mix)
        chunksize = _auto_chunksize(len(params), where.workers, each)
    jobs = list(zip(params, extras))

    def stream():
        return _stream(build_bytes, jobs, options, where, chunksize, retries, on_error)

    return stream, params, progress


_BATCH_DOC = """

    `build` makes the patch from a dict and answers its output module; it is sent to the workers
    by value, so a function defined in a notebook will do. `seconds`, `frames`, `block`, `format`,
    `rate`, `channels_first`, `mono` and `sample_rate` are plexa.render's. With `files` (a name
    pattern such as "out/{cutoff}_{q}.wav" filled in from each set) every render is written by its
    worker and the result is the file's statistics, so the caller's memory stays flat.

    The renders run in `processes` worker processes (default: one per core), each with its own copy
    of the plugin; with `client=` (a dask.distributed.Client) they run on that cluster instead.
    `chunksize` renders travel as one task (default: chosen from the render length, so a task is
    about a second of work, with 4 tasks a worker or more).

    `on_error`: "raise" (default) raises the first failing job's own exception as soon as it
    comes, its message naming the parameter set (also as its .index and .params); "skip" leaves
    failed jobs out; "return" gives the exception in the job's place. A worker process that dies
    (killed, out of memory) loses the jobs it held: they are sent again to new workers up to
    `retries` times, then plexa.WorkerError (a concurrent.futures BrokenProcessPool) is raised.
    `progress`: a function called with (done, total) after each job, True for a bar (tqdm when
    installed), None (default) for a tqdm bar only on a terminal, False for none. A script that
    starts worker processes needs the `if __name__ == "__main__":` guard (a batch at its top level,
    or a script read from standard input, is refused with plexa.GuardError).
"""


def _results(stream, progress):
    try:
        for item in stream():
            progress.step()
            yield item
    finally:
        progress.close()


def batch(build, params, seconds=None, frames=None, block=None, files=None, format=None, rate=None,
          processes=None, client=None, *, on_error="raise", retries=0, progress=None, chunksize=None, stack=False,
          with_params=False, channels_first=None, mono=None, sample_rate=None):
    stack = bool(stack)
    if stack and files is not None:
        raise ArgumentError("plexa.batch: stack=True stacks arrays; with files= the results are the files' statistics")
    if stack and channels_first is None:
        channels_first = True
    stream, params, progress = _prepare("plexa.batch", build, params, seconds, frames, block, files, format, rate,
                                        processes, client, chunksize, retries, on_error, progress,
                                        {"channels_first": channels_first, "mono": mono, "sample_rate": sample_rate})
    if not params:
        progress.close()
        return []
    results = [None] * len(params)
    failed = set()
    for index, result, error in _results(stream, progress):
        if error is not None:
            failed.add(index)
            result = error
        results[index] = result
    kept = [k for k in range(len(params)) if not (on_error == "skip" and k in failed)]
    if stack:
        import numpy

        if failed and on_error == "return":
            raise Error("plexa.batch: %d renders failed (parameter sets %s): stack=True stacks renders only; give "
                        "on_error=\"skip\" to stack the others" % (len(failed), sorted(failed)[:10]))
        stacked = numpy.stack([results[k] for k in kept]) if kept else numpy.empty((0,), numpy.float32)
        return (stacked, [params[k] for k in kept]) if with_params else stacked
    if with_params:
        return [(params[k], results[k]) for k in kept]
    return [results[k] for k in kept]


batch.__doc__ = """Renders build(p) for every parameter set p (a dict) and answers the results in the
    order of `params`: float32 arrays of shape (frames, 2) (or as channels_first and mono give),
    with stack=True one array of shape (batch, channels, frames) (channels first unless
    channels_first=False), with with_params=True (params, result) pairs (with stack, the array and
    the kept parameter sets)""" + _BATCH_DOC


def imap(build, params, seconds=None, frames=None, block=None, files=None, format=None, rate=None,
         processes=None, client=None, *, on_error="raise", retries=0, progress=None, chunksize=None,
         with_params=False, channels_first=None, mono=None, sample_rate=None):
    stream, params, progress = _prepare("plexa.imap", build, params, seconds, frames, block, files, format, rate,
                                        processes, client, chunksize, retries, on_error, progress,
                                        {"channels_first": channels_first, "mono": mono, "sample_rate": sample_rate})
    return _in_order(stream, params, progress, on_error, with_params)


def _in_order(stream, params, progress, on_error, with_params):
    waiting = {}
    following = 0
    for index, result, error in _results(stream, progress):
        waiting[index] = (result, error)
        while following in waiting:
            result, error = waiting.pop(following)
            k = following
            following += 1
            if error is not None:
                if on_error == "skip":
                    continue
                result = error
            yield (params[k], result) if with_params else result


imap.__doc__ = """Like plexa.batch, but yields the results one by one in the order of `params` as they
    come (with with_params=True as (params, result)): only the renders not yet taken are held,
    at most a few chunks a worker ahead.""" + _BATCH_DOC


def as_completed(build, params, seconds=None, frames=None, block=None, files=None, format=None, rate=None,
                 processes=None, client=None, *, on_error="raise", retries=0, progress=None, chunksize=None,
                 channels_first=None, mono=None, sample_rate=None):
    stream, params, progress = _prepare("plexa.as_completed", build, params, seconds, frames, block, files, format,
                                        rate, processes, client, chunksize, retries, on_error, progress,
                                        {"channels_first": channels_first, "mono": mono, "sample_rate": sample_rate})
    return _as_they_come(stream, params, progress, on_error)


def _as_they_come(stream, params, progress, on_error):
    for index, result, error in _results(stream, progress):
        if error is not None:
            if on_error == "skip":
                continue
            result = error
        yield index, params[index], result


as_completed.__doc__ = """Like plexa.batch, but yields (index, params, result) for each render as soon
    as it comes, in whichever order the workers finish.""" + _BATCH_DOC
