"""The block-mode render's warning of inputs that hear one value per block of a source that changes
within the block, as the Lua host gives it (runtime/lua/blockreads.lua, whose rules these are):
there block mode plays other notes than the per-sample render (a saw's pitch wired from a
sequencer, a filter's trigger from an envelope), and nothing else says so.

An input is read once per block where its mode is BE (and nothing forces it sample-exact), or
where its class's block compute reads it once per block whatever its mode: the plugin says which
inputs in its class notes, from what init declares. Its wire's source changes within a block
unless that can be shown not to:
- the source's output is block-rate itself (mode BE): one value per block already; or
- the source's class keeps nothing from frame to frame (memoryless in its notes: a mixer, a VCA,
  a waveshaper) and every one of its inputs holds still: unconnected (a reset value changes only
  by an event, and a render splits its blocks at every event), or wired without smoothing
  (interpolation 1) from sources that hold still in turn. A loop of wires counts as changing.
Anything else (an oscillator, an envelope, a filter, a sequencer) changes.

The walks keep their own stack (a generator per module being looked at), so a long chain of
modules is no deeper for Python's call stack than a short one."""

import sys

from . import _plexa

_MODE_BE = 1
_DECIDING = object()

# (inputs read once per block as bits, memoryless) by class name; (None, False) without notes.
_reads_of = {}


def _block_reads(module):
    cls = _plexa.classname(module)
    if cls not in _reads_of:
        found = _plexa.block_reads(cls)
        _reads_of[cls] = (found[0], bool(found[1])) if found is not None else (None, False)
    return _reads_of[cls]


def _run(top):
    """Runs a generator that yields the generators it needs the results of, each in turn, without
    nesting Python calls; returns what the top one returns."""
    stack, value = [top], None
    while True:
        try:
            need = stack[-1].send(value)
        except StopIteration as done:
            stack.pop()
            value = done.value
            if not stack:
                return value
            continue
        stack.append(need)
        value = None


def _holds_still(module, output_id, holding):
    """Whether output `output_id` of `module` holds still over a block. `holding` carries the
    verdicts known so far and marks the modules being decided (a loop: changing)."""
    out = module.getOutputById(output_id)
    if out is not None and out.getMode() == _MODE_BE:
        return True
    verdict = holding.get(module)
    if verdict is not None:
        return verdict is True
    if not _block_reads(module)[1]:
        holding[module] = False
        return False
    holding[module] = _DECIDING
    still = True
    for i in range(module.getNumInputs()):
        inp = module.getInputById(i)
        wires = inp.getNumConnections()
        if wires > 0 and inp.getInterpol() < 1:
            still = False
        for k in range(wires):
            if not still:
                break
            wire = inp.getConnectionById(k)
            source = wire.getModule()
            if source is not None and not (yield _holds_still(source, wire.getOutputId(), holding)):
                still = False
        if not still:
            break
    holding[module] = still
    return still


def _line(module, i, inp, source, wire, by_class):
    cls, name = _plexa.classname(module), module.getName()
    src = source.getOutputById(wire.getOutputId())
    what = ("the input '%s' of the %s%s, wired from the output '%s' of a %s that changes within a block,"
            % (inp.getName() or "#%d" % i, cls, " '%s'" % name if name else "",
               (src.getName() or "") if src is not None else "", _plexa.classname(source)))
    if by_class:
        fix = ("the %s's block compute reads it so whatever its mode: set its mode to SE and the module's "
               "setEnableForceSampleExactMode(1) for every frame" % cls)
    else:
        fix = "set its mode to SE for every frame (setMode(0))"
    return what + " is read once per block: " + fix


def _visit(module, seen, holding, lines):
    seen.add(module)
    reads = _block_reads(module)[0]
    forced = module.getEnableForceSampleExactMode() != 0
    for i in range(module.getNumInputs()):
        inp = module.getInputById(i)
        by_mode = inp.getMode() == _MODE_BE and inp.getEnableForceSampleExactMode() == 0
        # A module forced sample-exact is computed frame by frame: its class's block compute is not.
        by_class = not forced and reads is not None and (i >= 64 or (reads >> i) & 1 != 0)
        for k in range(inp.getNumConnections()):
            wire = inp.getConnectionById(k)
            source = wire.getModule()
            if source is None:
                continue
            if (by_mode or by_class) and not (yield _holds_still(source, wire.getOutputId(), holding)):
                lines.append(_line(module, i, inp, source, wire, by_class))
            if source not in seen:
                yield _visit(source, seen, holding, lines)


def read_once_from_changing(out):
    """What to say of each input of the patch that is read once per block from a changing source."""
    lines = []
    _run(_visit(out, set(), {}, lines))
    return lines


def warn_before_render(out):
    """Names, once per block-mode render, every input read once per block from a changing source."""
    if out.getEnableBlockMode() == 0:
        return
    said = set()
    for line in read_once_from_changing(out):
        if line not in said:
            said.add(line)
            sys.stderr.write("plexa: warning: " + line + "\n")
