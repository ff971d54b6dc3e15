-- `plexa play`: the patch rendered in real time to an audio device. The render loop is
-- plexa.render's own, in chunks of one device buffer, into a live sink that hands the frames to
-- the device's callback through a lock-free ring; this thread is the render thread.

local plexa = plexa
local raise = plexa._raise

-- Frames enough to be for ever (until Ctrl-C): the largest render plexa.render accepts.
local kForever = 2 ^ 40

function plexa._playcommand(patch, out, opts)
  if plexa.classname(out) == nil or not plexa.isa(out, "SyModuleOutFloatArray") then
    raise(string.format("%s must return its SyModuleOutFloatArray (it returned %s)", patch, tostring(out)))
  end
  local mix = out:getMixRate()
  local rate = opts.rate or math.floor(mix + 0.5)
  if rate ~= mix then
    raise(string.format("the patch renders at %g Hz, but --rate asks the device for %g Hz: set the patch's "
      .. "rate with plexa.mixrate(%g) or leave --rate out", mix, rate, rate))
  end
  local sink = plexa._livesink{device = opts.device, buffer = opts.buffer, rate = math.tointeger(rate),
    latency = opts.latency}
  local request = {file = "null", sink = sink, block = opts.block, seconds = opts.seconds, chunk = opts.buffer or 256}
  if opts.block then request.blocksize = opts.buffer or 256 end
  if opts.seconds == nil and plexa._scheduledframes(mix) == nil then request.frames = kForever end
  local ok, err = pcall(plexa.render, out, request)
  local s = sink:close()
  if not ok and err ~= plexa._stopped then error(err, 0) end
  plexa._message(string.format("plexa: played %d frames (%.3f s at %g Hz) on %s (%s, %d-frame buffers)%s; "
    .. "%d underrun%s; render load per buffer: mean %.1f%%, peak %.1f%%\n", s.frames, s.frames / mix, mix,
    s.device, s.api, s.buffer, s.stopped and ", stopped" or "", s.underruns, s.underruns == 1 and "" or "s",
    100 * s.loadmean, 100 * s.loadpeak))
end
