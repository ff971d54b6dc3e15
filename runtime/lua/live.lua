-- `plexa play`: the patch rendered in real time to an audio device. The render loop is
-- plexa.render's own, in chunks of one device buffer, into a live sink that hands the frames to
-- the device's callback through a lock-free ring; this thread is the render thread.

local plexa = plexa
local raise = plexa._raise

-- Frames enough to be for ever (until Ctrl-C): the largest render plexa.render accepts.
local kForever = 2 ^ 40

-- What plexa.render is asked for a play, and the patch's mix rate: the patch renders one device
-- buffer at a time, to the end of its events and their tail, for opts.seconds, or for ever.
local function playRequest(patch, out, opts)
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
  local request = {file = "null", block = opts.block, seconds = opts.seconds, chunk = buffer,
    threads = opts.threads}
  if opts.block then request.blocksize = buffer end
  if opts.seconds == nil then request.frames = plexa._scheduledframes(mix) or kForever end
  return mix, request
end

-- Before the patch is built: its modules' rate. --mixrate imposes one (a number, or the device's
-- own); otherwise a patch that sets none runs at the device's rate (or --rate's), not at the
-- plugin's 8000 Hz, which no device plays.
function plexa._playprepare(opts)
  local asked = opts.mixrate
  if asked == nil then
    -- Without a device to ask (or the sound card module), the patch keeps the plugin's default
    -- and its warning; opening the device later says what is wrong with it.
    local rate = opts.rate
    if rate == nil then
      local ok, found = pcall(plexa._devicerate, opts.device)
      if ok then rate = found end
    end
    if rate ~= nil then plexa._playrate(rate) end
    return
  end
  if asked ~= "device" then
    local rate = math.tointeger(tonumber(asked))
    plexa._playrate(rate, string.format("--mixrate %d plays it at %d Hz", rate, rate))
    return
  end
  local rate, name, api = plexa._devicerate(opts.device)
  if rate == nil then
    raise((opts.device and ("no audio output device named like '" .. opts.device .. "'")
      or "no audio output device with 2 channels found") .. " to take the rate of (--mixrate device); "
      .. "'plexa devices' lists what there is")
  end
  plexa._message(string.format("plexa: playing at %d Hz, the rate of %s (%s)\n", rate, name, api))
  plexa._playrate(rate, string.format("--mixrate device plays it at the device's %d Hz", rate))
end

-- With MIDI bindings, the messages that arrived are taken before every buffer: each runs at
-- the frame the render has reached then. Answers the input, which must stay referenced while
-- it plays (nil without bindings or without an input to open).
local function listenToMidi(opts, mix)
  local bound = false
  for _, list in pairs(plexa._midihandlers) do bound = bound or #list > 0 end
  if not bound then return nil end
  local input, port = plexa._midiin(opts.midiin)
  if input == nil then
    plexa._warn(port .. ": playing without MIDI in")
    return nil
  end
  plexa._message("plexa: MIDI in from " .. port .. "\n")
  plexa.every((opts.buffer or 256) / mix, function() input:poll() end)
  return input
end

local playing = nil  -- the play's live sink while it is open

-- Closes the play's sink, once: answers what it says, or nil when it was closed already.
local function closePlay()
  local sink = playing
  playing = nil
  return sink and sink:close()
end

function plexa._playcommand(patch, out, opts)
  local mix, request = playRequest(patch, out, opts)
  -- With --seconds the sink also sets the play's deadline: an event still running then is stopped.
  playing = plexa._livesink{device = opts.device, buffer = request.chunk, rate = math.tointeger(mix),
    latency = opts.latency, seconds = opts.seconds}
  request.sink = playing
  local input = listenToMidi(opts, mix)
  local ok, err = pcall(plexa.render, out, request)
  local s = closePlay()
  input = nil
  if not ok and err ~= plexa._stopped then error(err, 0) end
  plexa._message(s.summary)
end

-- The host's end of a play whose Lua was stopped in the middle (Ctrl-C, --seconds over): the
-- device is closed and the play summed up.
function plexa._playinterrupted()
  local s = closePlay()
  if s ~= nil then plexa._message(s.summary) end
end

-- `plexa play --watch`: the host plays several patches, each in a Lua state of its own, and
-- mixes them while it crossfades from one to the next; it asks each for one buffer at a time.
-- The render runs in a coroutine whose sink hands every chunk over by yielding it, so the render
-- loop (events, MIDI, block mode) stays plexa.render's own. plexa._livestep() resumes it and
-- answers the chunk (a float array and its frame count), or nothing once the render has ended.
-- The patch's time starts at its first step, the moment it starts to sound.
function plexa._livepatch(patch, out, opts)
  local mix, request = playRequest(patch, out, opts)
  request.seconds = nil  -- the host counts the play's length; each patch plays until replaced
  request.frames = plexa._scheduledframes(mix) or kForever
  local input = listenToMidi(opts, mix)
  request.sink = {
    write = function(_, chunk, frames) coroutine.yield(chunk, frames) end,
    mark = function() end,
    close = function() return {clipped = 0, silent = false} end,
  }
  local render = coroutine.create(function() plexa.render(out, request) end)
  function plexa._livestep()
    local ok, chunk, frames = coroutine.resume(render)
    if not ok then error(chunk, 0) end
    if input ~= nil and coroutine.status(render) == "dead" then input = nil end
    return chunk, frames
  end
  return mix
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
-- render's default length then runs to the last message and the tail. The messages stay in the
-- file's own compact list and wait in the schedule one at a time.
function plexa._schedulemidi(path)
  local file = plexa._midifile(path)
  plexa._schedulesequence(#file, function(k) return (file:get(k)) end, function(k)
    local _, kind, channel, a, b = file:get(k)
    plexa._midievent(kind, channel, a, b)
  end)
end
