"""Channels follow the signal, as in the Lua host (runtime/lua/channels.lua): the patch helpers
(plexa.connect, plexa.chain, plexa.module, Instrument.into) give an input as many channels as
the output wired into it, and a module's outputs as many as its widest input where the class
carries every channel through alike (the channel groups its port notes give). The
plugin's own methods keep their one-channel default; a stereo output that reaches a one-channel
input all the same is warned of as a render starts."""

import sys

from . import _plexa

_class_groups = {}
# The wires the helpers made, by source module: [target module, input index, output index].
_fed = {}


def _groups_of(module):
    """The class's groups as port indices, [(inputs, outputs), ...], from the channel groups of its
    port notes (the rows are the ports, in index order)."""
    cls = _plexa.classname(module)
    if cls not in _class_groups:
        notes = _plexa.class_notes(cls)
        groups = {}
        for side, k in (("inputs", 0), ("outputs", 1)):
            for i, port in enumerate(notes[side] if notes else []):
                g = port["channel_group"]
                if g:
                    groups.setdefault(g, ([], []))[k].append(i)
        _class_groups[cls] = [groups[g] for g in sorted(groups)]
    return _class_groups[cls]


def _still_wired(target, index, output, source):
    try:
        inp = target.getInputById(index)
        for k in range(inp.getNumConnections()):
            wire = inp.getConnectionById(k)
            if wire.getModule() == source and wire.getOutputId() == output:
                return True
    except _plexa.Error:
        pass  # the consumer is gone
    return False


def _settle(module):
    """The module's group outputs take the widest of their group's inputs, and so do the inputs
    (a mono input feeds both channels of a stereo step)."""
    for inputs, outputs in _groups_of(module):
        widest = max([module.getInputById(i).getNumChannels() for i in inputs] or [0])
        for i in inputs:
            inp = module.getInputById(i)
            have = inp.getNumChannels()
            if have != 0 and have < widest:
                inp.setNumChannels(widest)
        for o in outputs:
            out = module.getOutputById(o)
            have = out.getNumChannels()
            if have != 0 and have < widest:
                out.setNumChannels(widest)
                for target, index, output in _fed.get(module, []):
                    if output == o and _still_wired(target, index, output, module):
                        _widen(target, index, widest)


def _widen(module, index, n):
    """Input `index` of the module gets at least n channels (one left at 0 stays so), and the
    module's outputs follow. Channels only ever grow, so a loop in the patch ends."""
    inp = module.getInputById(index)
    if inp is None:
        return
    have = inp.getNumChannels()
    if have == 0 or have >= n:
        return
    inp.setNumChannels(n)
    _settle(module)


def follow(source, output_id, inp):
    """After a helper wired output `output_id` of `source` into the input `inp`."""
    target = inp.getModule()
    index = None
    i = 0
    while True:
        p = target.getInputById(i)
        if p is None:
            break
        if p == inp:
            index = i
            break
        i += 1
    out = source.getOutputById(output_id)
    if index is None or out is None:
        return
    _fed.setdefault(source, []).append((target, index, output_id))
    _widen(target, index, out.getNumChannels())


def clear():
    """Forgets the helpers' wires (plexa.clear)."""
    _fed.clear()


def _folds_to_mono(out):
    lines, seen = [], set()
    # Block evaluation hears the mean of the two sides there, per-sample evaluation the left one.
    fold = "hears only the mean of its two channels" if out.getEnableBlockMode() else "keeps only the left channel"
    stack = [out]
    seen.add(out)
    while stack:
        module = stack.pop()
        matters = {i for inputs, _ in _groups_of(module) for i in inputs}
        for i in range(module.getNumInputs()):
            inp = module.getInputById(i)
            for k in range(inp.getNumConnections() - 1, -1, -1):
                wire = inp.getConnectionById(k)
                source = wire.getModule()
                if source is None:
                    continue
                src = source.getOutputById(wire.getOutputId())
                if i in matters and inp.getNumChannels() == 1 and src is not None and src.getNumChannels() == 2:
                    lines.append(("the %s's input '%s' is wired from the stereo output '%s' of a %s and %s; give "
                                  "the input 2 channels (setNumChannels(2), or wire it with plexa.connect)")
                                 % (_plexa.classname(module), inp.getName() or "#%d" % i, src.getName() or "",
                                    _plexa.classname(source), fold))
                if source not in seen:
                    seen.add(source)
                    stack.append(source)
    return lines


def warn_before_render(out):
    """Names, once per render, every input that folds a stereo output to its left channel."""
    said = set()
    for line in _folds_to_mono(out):
        if line not in said:
            said.add(line)
            sys.stderr.write("plexa: warning: " + line + "\n")
