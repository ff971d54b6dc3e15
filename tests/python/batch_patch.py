"""The patch the batch tests render: a band-limited saw through a resonant ladder, both set from
a parameter set. The ladder draws from the plugin's shared random source, so a render is the
same only when it starts from a freshly loaded plugin."""

import plexa


def build(p):
    plexa.mixrate(48000)
    saw = plexa.module("SyModuleOscSawDSFBLIT", pitch=p["pitch"], volume=0.5)
    ladder = plexa.module("SyModuleFltMoog1", freq=p["cutoff"], q=p["q"], smp=saw)
    out = plexa.module("SyModuleOutFloatArray", smp=ladder)
    out.reset()
    return out


def grid():
    """200 parameter sets."""
    return [{"pitch": 55.0 * (1 + k % 4), "cutoff": 0.01 + 0.01 * (k // 4 % 10), "q": 0.1 * (k // 40)}
            for k in range(200)]


def failing(p):
    if p["bad"]:
        raise ValueError("no patch for this one")
    return build({"pitch": 110, "cutoff": 0.05, "q": 0.5})


def dying(p):
    """A worker that is killed in the middle of its job, as the kernel's out-of-memory killer would."""
    if p["die"]:
        import os
        import signal

        os.kill(os.getpid(), signal.SIGKILL)
    return build({"pitch": 110, "cutoff": 0.05, "q": 0.5})


def bad_port(p):
    """The batch patch at p's pitch; with p["bad"] a wrong port name (a plexa.BadValueError); with
    p["mark"] a file of that name is made first, to show which jobs ran."""
    if p.get("mark"):
        open(p["mark"], "w").close()
    if p.get("bad"):
        plexa.module("SyModuleOscSinePure", nope=1)
    return build(p)


def dies_once(p):
    """Killed the first time it runs for p (a file p["mark"] remembers it), a render after."""
    import os

    if not os.path.exists(p["mark"]):
        open(p["mark"], "w").close()
        import signal

        os.kill(os.getpid(), signal.SIGKILL)
    return build({"pitch": 110, "cutoff": 0.05, "q": 0.5})
