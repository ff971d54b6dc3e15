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
  local buffer = opts.buffer or 256
  local sink = plexa._livesink{device = opts.device, buffer = buffer, rate = math.tointeger(rate),
    latency = opts.latency}
  local request = {file = "null", sink = sink, block = opts.block, seconds = opts.seconds, chunk = buffer,
    threads = opts.threads}
  if opts.block then request.blocksize = buffer end
  if opts.seconds == nil then request.frames = plexa._scheduledframes(mix) or kForever end
  -- With MIDI bindings, the messages that arrived are taken before every buffer: each runs at
  -- the frame the render has reached then.
  local bound = false
  for _, list in pairs(plexa._midihandlers) do bound = bound or #list > 0 end
  local input
  if bound then
    local port
    input, port = plexa._midiin(opts.midiin)
    if input then
      plexa._message("plexa: MIDI in from " .. port .. "\n")
      plexa.every(buffer / mix, function() input:poll() end)
    else
      plexa._warn(port .. ": playing without MIDI in")
    end
  end
  local ok, err = pcall(plexa.render, out, request)
  local s = sink:close()
  input = nil
  if not ok and err ~= plexa._stopped then error(err, 0) end
  plexa._message(string.format("plexa: played %d frames (%.3f s at %g Hz) on %s (%s, %d-frame buffers)%s; "
    .. "%d underrun%s; render load per buffer: mean %.1f%%, peak %.1f%%\n", s.frames, s.frames / mix, mix,
    s.device, s.api, s.buffer, s.stopped and ", stopped" or "", s.underruns, s.underruns == 1 and "" or "s",
    100 * s.loadmean, 100 * s.loadpeak))
end

-- --- MIDI -----------------------------------------------------------------------------------------

-- plexa.midi stays the function from note names to numbers (plexa.midi("A4") = 69) and also
-- holds the MIDI bindings: plexa.midi.on("note" | "noteoff" | "cc" | "pitchbend", fn).
local noteNumber = plexa.midi
local handlers = {note = {}, noteoff = {}, cc = {}, pitchbend = {}}
plexa._midihandlers = handlers
local midi = setmetatable({}, {__call = function(_, name) return noteNumber(name) end})
plexa.midi = midi

-- fn(channel, note, velocity) for "note" and "noteoff" (velocity 0 ... 127), fn(channel,
-- controller, value) for "cc", fn(channel, bend) for "pitchbend" (-8192 ... 8191); channels 1 ... 16.
function midi.on(kind, fn)
  if handlers[kind] == nil then
    raise("plexa.midi.on: the kind is \"note\", \"noteoff\", \"cc\" or \"pitchbend\", got " .. tostring(kind))
  end
  if type(fn) ~= "function" then raise("plexa.midi.on: expected a function to call, got " .. tostring(fn)) end
  local list = handlers[kind]
  list[#list + 1] = fn
end

-- Runs the bindings of one message, at the frame the render has reached.
function plexa._midievent(kind, channel, a, b)
  for _, fn in ipairs(handlers[kind]) do
    if kind == "pitchbend" then fn(channel, a) else fn(channel, a, b) end
  end
end


-- `plexa render --midi FILE`: every message of the file an event at its time, offline; the
-- render's default length then runs to the last message and the tail.
function plexa._schedulemidi(path)
  for _, m in ipairs(plexa._midifile(path)) do
    local kind, channel, a, b = m[2], m[3], m[4], m[5]
    plexa.at(m[1], function() plexa._midievent(kind, channel, a, b) end)
  end
end
