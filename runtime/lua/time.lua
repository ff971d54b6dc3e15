-- Music over time: events at exact frames of a render, tempo and note names, automation (ramps
-- and envelopes), instruments with voices, scores, and two shorthands for building patches.
--
-- Time belongs to the host. A render counts frames of its output module's mix rate; an event is
-- a Lua call made between two rendered frames. The renderer renders up to an event's frame, calls
-- it and goes on, so what an event changes shows from that frame on, never earlier, sample by
-- sample and in blocks alike (in block mode the block simply ends at the event's frame). The
-- plugin is only ever called through its published methods, as a host embedding it would.

local plexa = plexa
local raise = plexa._raise
local describe = plexa._describe

local known = {}
for _, name in ipairs(plexa.classes()) do known[name] = true end

local function isA(v, className)
  return known[className] and plexa.classname(v) ~= nil and plexa.isa(v, className)
end
local function isModule(v) return isA(v, "SyModule") end

local function isNumber(v) return type(v) == "number" and v == v and v ~= math.huge and v ~= -math.huge end

local function checkNumber(v, context, what)
  if not isNumber(v) then raise(string.format("%s: %s must be a number, got %s", context, what, describe(v))) end
  return v
end

local function checkSeconds(v, context, what)
  if not isNumber(v) or v < 0 then
    raise(string.format("%s: %s must be a number of seconds (0 or more), got %s", context, what, describe(v)))
  end
  return v
end

local function isCallable(v)
  if type(v) == "function" then return true end
  local mt = getmetatable(v)
  return type(mt) == "table" and type(mt.__call) == "function"
end

-- "patch.lua:12" of the script code that led here, for messages about events that fail later.
local function here()
  for level = 2, 60 do
    local info = debug.getinfo(level, "Sl")
    if info == nil then break end
    if info.currentline > 0 and info.source:sub(1, 14) ~= "=plexa prelude" then
      return info.short_src .. ":" .. info.currentline
    end
  end
  return nil
end

-- --- the schedule ---------------------------------------------------------------------------------

-- Before a render, events wait in `pending` with their times in seconds; the render turns the
-- times into frames of its mix rate and keeps the events in a heap ordered by frame and then by
-- the order they were scheduled in.
local pending = {}
local serial = 0
local lastTime = nil     -- the latest time anything scheduled reaches: a render's default length
local tailSeconds = 2
local active = nil       -- the render under way: {rate, frame, heap}
local instruments = setmetatable({}, {__mode = "k"})
local running = setmetatable({}, {__mode = "k"})  -- object -> {aspect -> the ramp moving it}

local function earlier(a, b) return a.frame < b.frame or (a.frame == b.frame and a.serial < b.serial) end

local function push(heap, e)
  local n = heap.n + 1
  heap.n = n
  heap[n] = e
  while n > 1 do
    local parent = n // 2
    if not earlier(heap[n], heap[parent]) then break end
    heap[n], heap[parent] = heap[parent], heap[n]
    n = parent
  end
end

local function pop(heap)
  local top, n = heap[1], heap.n
  heap[1] = heap[n]
  heap[n] = nil
  n = n - 1
  heap.n = n
  local k = 1
  while true do
    local l, r, m = 2 * k, 2 * k + 1, k
    if l <= n and earlier(heap[l], heap[m]) then m = l end
    if r <= n and earlier(heap[r], heap[m]) then m = r end
    if m == k then break end
    heap[k], heap[m] = heap[m], heap[k]
    k = m
  end
  return top
end

local function reach(t)
  if lastTime == nil or t > lastTime then lastTime = t end
end

local function frameOf(seconds, rate) return math.floor(seconds * rate + 0.5) end

local function fmt(seconds) return string.format("%.6g", seconds) end

-- Schedules fn(time) at `time` seconds from the render's start.
local function schedule(time, fn, where, context)
  serial = serial + 1
  local e = {time = time, serial = serial, fn = fn, where = where}
  if active ~= nil then
    e.frame = frameOf(time, active.rate)
    if e.frame < active.frame then
      raise(string.format("%s: %s s is before the render's current time %s s", context, fmt(time),
        fmt(active.frame / active.rate)))
    end
    push(active.heap, e)
  else
    pending[#pending + 1] = e
  end
end

-- During a render only: fn at a frame (not before the current one).
local function scheduleFrame(frame, fn, where)
  serial = serial + 1
  -- A follow-up of an event (a ramp's next step, a trigger's release), not one the script made.
  push(active.heap, {frame = frame, time = frame / active.rate, serial = serial, fn = fn, where = where, followup = true})
end

-- plexa.now(): seconds from the render's start of the frame being reached; 0 outside a render.
function plexa.now()
  if active == nil then return 0 end
  return active.frame / active.rate
end

-- plexa.at(time, fn): fn(time) runs when the render reaches `time` (seconds from its start,
-- rounded to the nearest frame).
function plexa.at(time, fn)
  checkSeconds(time, "plexa.at", "the time")
  if not isCallable(fn) then raise("plexa.at: expected a function to call, got " .. describe(fn)) end
  reach(time)
  schedule(time, fn, here(), "plexa.at")
end

-- A sequence of n events in time order (timeOf(1) <= ... <= timeOf(n)): fn(k) at timeOf(k), for
-- every k. They run exactly as n events scheduled here one after another would, but only the
-- next of them waits in the schedule, so a sequence of a million costs one event's memory.
-- Their places in the order of events at one frame are taken now, all at once.
function plexa._schedulesequence(n, timeOf, fn)
  if n == 0 then return end
  local first = serial + 1
  serial = serial + n
  reach(timeOf(n))
  local k = 1
  local e = {time = timeOf(1), serial = first, count = n}
  e.fn = function()
    fn(k)
    if k == n then return end
    k = k + 1
    e.time, e.serial = timeOf(k), first + k - 1
    e.frame = frameOf(e.time, active.rate)
    push(active.heap, e)
  end
  if active ~= nil then
    e.frame = frameOf(e.time, active.rate)
    push(active.heap, e)
  else
    pending[#pending + 1] = e
  end
end

-- plexa.every(period, fn [, from [, to]]): fn(time) at from, from + period, ... while before
-- `to` (for ever without it). Each repetition is scheduled when the one before it runs.
function plexa.every(period, fn, from, to)
  if not isNumber(period) or period <= 0 then
    raise("plexa.every: the period must be a number of seconds above 0, got " .. describe(period))
  end
  if not isCallable(fn) then raise("plexa.every: expected a function to call, got " .. describe(fn)) end
  if from == nil then from = plexa.now() end
  checkSeconds(from, "plexa.every", "the start time")
  if to ~= nil then checkSeconds(to, "plexa.every", "the end time") end
  if to ~= nil and from >= to then return end
  if to ~= nil then
    reach(from + (math.ceil((to - from) / period) - 1) * period)
  else
    reach(from)  -- an endless repetition counts with its first time only
  end
  local where = here()
  local k = 0
  local function occurrence(t)
    if active ~= nil and period * active.rate < 1 then
      raise(string.format("plexa.every: the period %s s is shorter than one frame (%s s at %g Hz)", fmt(period),
        fmt(1 / active.rate), active.rate))
    end
    fn(t)
    k = k + 1
    local nextTime = from + k * period
    if to == nil or nextTime < to then schedule(nextTime, occurrence, where, "plexa.every") end
  end
  schedule(from, occurrence, where, "plexa.every")
end

-- plexa.tail(seconds): how long a render goes on after the last scheduled time when no length
-- is given (2 s unless set); without an argument, the current tail.
function plexa.tail(seconds)
  if seconds == nil then return tailSeconds end
  tailSeconds = checkSeconds(seconds, "plexa.tail", "the tail")
end

-- --- rendering with events -------------------------------------------------------------------

-- How many events wait for the next render (plexa.save says they are not saved).
function plexa._pendingevents()
  local n = 0
  for _, e in ipairs(pending) do n = n + (e.count or 1) end
  return n
end

-- The default length of a render in frames when events are scheduled, or nil when none are.
function plexa._scheduledframes(rate)
  if active ~= nil then raise("plexa.render: a render cannot start inside an event of another render") end
  if #pending == 0 or lastTime == nil then return nil end
  return frameOf(lastTime + tailSeconds, rate)
end

local function message(err)
  if type(err) == "string" then return err end
  local ok, text = pcall(tostring, err)
  return ok and text or "(an error value that is not a string)"
end

local function run(e)
  local ok, err = pcall(e.fn, e.time)
  if not ok then
    local where = e.where and ", scheduled at " .. e.where or ""
    error(string.format("%s (in the event at %s s, frame %d%s)", message(err), fmt(e.time), e.frame, where), 0)
  end
end

-- More events than this scheduled at a frame while the render is at that frame can only be an
-- event that keeps scheduling itself there. Events that were waiting when the frame came, however
-- many (a MIDI file's chord of a million notes, a script's loop of plexa.at), are not counted:
-- they are finite, and a MIDI file has a bound of its own.
local kMaxEventsPerFrame = 100000

local function renderFrames(out, sink, buffer, chunk, frames, heap)
  local done, size = 0, chunk
  while done < frames do
    local count, made = 0, false
    local waiting = serial  -- events with a later serial were scheduled at this frame
    while heap.n > 0 and heap[1].frame <= done do
      if heap[1].serial > waiting then count = count + 1 end
      if count > kMaxEventsPerFrame then
        error(string.format("plexa.render: more than %d events at frame %d (%s s): does an event schedule "
          .. "itself at its own time?", kMaxEventsPerFrame, done, fmt(done / active.rate)), 0)
      end
      local e = pop(heap)
      made = made or not e.followup
      run(e)
    end
    if made then sink:mark(done) end  -- the render's picture, if any, shows when events ran
    local n = frames - done
    if heap.n > 0 and heap[1].frame - done < n then n = heap[1].frame - done end
    if n > chunk then n = chunk end
    if n ~= size then
      plexa._resize(buffer, 2 * n)
      size = n
    end
    out:calcStereoFloatArray(buffer)
    sink:write(buffer, n)
    done = done + n
    active.frame = done
  end
end

local function forgetSchedule()
  pending = {}
  lastTime = nil
  active = nil
  running = setmetatable({}, {__mode = "k"})
  for inst in pairs(instruments) do inst:_free() end
end

-- plexa.render's loop when events are scheduled: answers false (and does nothing) when none
-- are. The events belong to this render: afterwards the schedule is empty, also after an error.
function plexa._renderevents(out, sink, buffer, chunk, frames)
  if #pending == 0 then return false end
  local rate = out:getMixRate()
  local heap = {n = 0}
  for _, e in ipairs(pending) do
    e.frame = frameOf(e.time, rate)
    push(heap, e)
  end
  pending = {}
  active = {rate = rate, frame = 0, heap = heap}
  local ok, err = pcall(renderFrames, out, sink, buffer, chunk, frames, heap)
  forgetSchedule()
  if not ok then error(err, 0) end
  return true
end

-- --- tempo and notes ------------------------------------------------------------------------------

local bpm = 120

-- plexa.tempo(bpm) sets the tempo that plexa.beats counts in (120 until set); plexa.tempo()
-- answers it.
function plexa.tempo(beatsPerMinute)
  if beatsPerMinute == nil then return bpm end
  if not isNumber(beatsPerMinute) or beatsPerMinute <= 0 then
    raise("plexa.tempo: expected beats per minute (a number above 0), got " .. describe(beatsPerMinute))
  end
  bpm = beatsPerMinute
end

-- plexa.beats(n): n beats at the tempo, in seconds.
function plexa.beats(n)
  checkNumber(n, "plexa.beats", "the number of beats")
  -- As a float first: an integer times 60 would wrap around past 2^63 / 60 beats.
  return (n + 0.0) * 60 / bpm
end

local kPitchClass = {C = 0, D = 2, E = 4, F = 5, G = 7, A = 9, B = 11}

local function badNote(context, v)
  raise(string.format("%s: %s is not a note: give a name (a letter A to G, then # or b if any, then the "
    .. "octave: \"A4\" is 440 Hz, \"C#3\", \"Eb2\") or a MIDI note number (69 is A4)", context, describe(v)))
end

local function noteNumber(v, context)
  if isNumber(v) then return v end
  if type(v) ~= "string" then badNote(context, v) end
  local letter, accidentals, octave = v:match("^%s*([A-Ga-g])([#b]*)(%-?%d+)%s*$")
  if letter == nil then badNote(context, v) end
  local _, sharps = accidentals:gsub("#", "")
  local _, flats = accidentals:gsub("b", "")
  return (tonumber(octave) + 1) * 12 + kPitchClass[letter:upper()] + sharps - flats
end

-- plexa.midi("A4") = 69: the MIDI note number of a note name (C4 is 60).
function plexa.midi(name) return noteNumber(name, "plexa.midi") end

-- plexa.hz("A4") = 440, plexa.hz("C#3"), plexa.hz(69): equal temperament on A4 = 440 Hz.
local function hz(v, context)
  local n = noteNumber(v, context)
  return 440 * 2 ^ ((n - 69) / 12)
end
function plexa.hz(note) return hz(note, "plexa.hz") end

-- --- automation -------------------------------------------------------------------------------------

local controlPeriod = 32

-- plexa.controlperiod(frames): how often ramps and envelopes update what they move (32 frames
-- until set); without an argument, the current period.
function plexa.controlperiod(frames)
  if frames == nil then return controlPeriod end
  if math.type(frames) ~= "integer" and not (isNumber(frames) and frames == math.floor(frames)) or frames < 1
      or frames > 1 << 30 then
    raise("plexa.controlperiod: expected a whole number of frames (1 or more), got " .. describe(frames))
  end
  controlPeriod = math.tointeger(frames)
end

-- What a ramp or an envelope moves: {object, aspect, get(), set(v)}.
local function inputTarget(input, aspect)
  local t = {object = input, aspect = aspect}
  if aspect == "reset" then
    t.get = function() return input:getResetValue() end
    t.set = function(v) input:setResetValue(v) end
    -- A value in units, through the port's notes; one the module clamps is warned of.
    t.value = function(v, context)
      local module = input:getModule()
      if module == nil then return v end
      v = plexa._portsetting(module, input:getName(), v, context)
      if type(v) == "number" then plexa._checkoutside(module, input:getName(), v) end
      return v
    end
  else
    t.value = function(v, context) return plexa._gainsetting(v, context, "a level") end
    local getter, setter = input.getLevel, input.setLevel
    if aspect == "offset" then getter, setter = input.getOffset, input.setOffset end
    t.get = function() return getter(input) end
    t.set = function(v)
      setter(input, v)
      -- An unwired input holds its value until its reset value is set again; per sample it is
      -- computed afresh. Setting it keeps both evaluation kinds in step.
      if input:getNumConnections() == 0 then input:setResetValue(input:getResetValue()) end
    end
  end
  return t
end

local function levelTarget(object, aspect)
  local t = {object = object, aspect = aspect}
  t.value = function(v, context)
    if aspect == "offset" then return v end
    return plexa._gainsetting(v, context, "a level")
  end
  if aspect == "offset" then
    t.get = function() return object:getOffset() end
    t.set = function(v) object:setOffset(v) end
  else
    t.get = function() return object:getLevel() end
    t.set = function(v) object:setLevel(v) end
  end
  return t
end

local kTargetForms = "an input (its reset value), a wire (its level), the output module (its level), "
  .. "{module, \"input\"}, {module, \"input\", \"level\"|\"offset\"|\"reset\"}, {input, \"level\"|\"offset\"|\"reset\"} "
  .. "or {wire, \"level\"|\"offset\"}"

local function targetOf(v, context)
  if type(v) == "table" and v.set ~= nil and v.get ~= nil and v.object ~= nil then return v end
  local object, a, b = v, nil, nil
  if type(v) == "table" and plexa.classname(v) == nil then object, a, b = v[1], v[2], v[3] end
  local function wrong(what)
    raise(string.format("%s: %s; a target is %s", context, what, kTargetForms))
  end
  if a ~= nil and type(a) ~= "string" then wrong("expected a name after the object, got " .. describe(a)) end
  if isA(object, "SyInput") then
    if b ~= nil then wrong("an input takes one name after it") end
    local aspect = a or "reset"
    if aspect ~= "reset" and aspect ~= "level" and aspect ~= "offset" then
      wrong(string.format("an input has a \"reset\" value, a \"level\" and an \"offset\", not \"%s\"", aspect))
    end
    return inputTarget(object, aspect)
  end
  if isA(object, "SyConnection") then
    if b ~= nil then wrong("a wire takes one name after it") end
    local aspect = a or "level"
    if aspect ~= "level" and aspect ~= "offset" then
      wrong(string.format("a wire has a \"level\" and an \"offset\", not \"%s\"", aspect))
    end
    return levelTarget(object, aspect)
  end
  if isA(object, "SyModuleOutFloatArray") and (a == nil or (a == "level" and b == nil)) then
    return levelTarget(object, "level")
  end
  if isModule(object) then
    if a == nil then
      wrong("name one of the " .. plexa.classname(object) .. "'s inputs, as in {module, \"freq\"}")
    end
    return targetOf({plexa.input(object, a), b}, context)
  end
  wrong("got " .. describe(v))
end

plexa.target = function(...) return targetOf({...}, "plexa.target") end

local function shapeOf(curve, context)
  if curve == nil or curve == "linear" or curve == "lin" or curve == 0 then return "lin" end
  if curve == "exp" or curve == "exponential" then return "exp" end
  if isNumber(curve) and curve >= -100 and curve <= 100 then return curve end  -- beyond, exp() overflows
  raise(string.format("%s: the curve is \"linear\", \"exp\" or a number from -100 to 100 (the bend: below 0 "
    .. "moves fast first, above 0 slow first), got %s", context, describe(curve)))
end

local function checkShape(shape, from, to, context)
  if shape == "exp" and not (from ~= 0 and to ~= 0 and (from > 0) == (to > 0)) then
    raise(string.format("%s: an exponential move needs both ends on the same side of 0, not %s to %s "
      .. "(use \"linear\" or a number as the curve)", context, fmt(from), fmt(to)))
  end
end

-- e^u - 1 to full precision also near u = 0, where e^u - 1 itself keeps only the rounding of e^u:
-- dividing by log(e^u) takes that rounding out again (Kahan's form of expm1).
local function expm1(u)
  local e = math.exp(u)
  if e == 1 then return u end
  local m = e - 1
  if m == -1 then return -1 end
  return m * u / math.log(e)
end

-- A bend c moves along (1 - e^(cx)) / (1 - e^c), which is e^(cx) - 1 over e^c - 1. Written plainly
-- that cancels as c nears 0 (13 % off the line at 1e-15, 0/0 below about 1e-16), so a gentle bend
-- takes expm1; one below 2^-60 is off the line by less than a double resolves, and is the line.
-- Bends of 1 and more keep the plain form, which is exact there, and with it their renders' bits.
local function along(from, to, x, shape)
  if shape == "lin" then return from + (to - from) * x end
  if shape == "exp" then return from * (to / from) ^ x end
  if shape <= -1 or shape >= 1 then
    return from + (to - from) * (1 - math.exp(shape * x)) / (1 - math.exp(shape))
  end
  if math.abs(shape) < 2 ^ -60 then return from + (to - from) * x end
  return from + (to - from) * (expm1(shape * x) / expm1(shape))
end

-- The ramp moving a target now, if any; claiming a target stops the ramp that moved it.
local function claim(r)
  local t = r.target
  local byAspect = running[t.object]
  if byAspect == nil then
    byAspect = {}
    running[t.object] = byAspect
  end
  byAspect[t.aspect] = r
end

local function owns(r)
  local byAspect = running[r.target.object]
  return byAspect ~= nil and byAspect[r.target.aspect] == r
end

-- Starts a ramp at the current frame of the render: from the target's value now to r.to in
-- r.seconds, updated every control period and exactly at its last frame; then r.done().
local function begin(r)
  local t = r.target
  r.from = t.get()
  checkShape(r.shape, r.from, r.to, r.context)
  r.start = active.frame
  r.stop = r.start + frameOf(r.seconds, active.rate)
  r.period = controlPeriod
  claim(r)
  local function step()
    if not owns(r) then return end
    local frame = active.frame
    if frame >= r.stop then
      t.set(r.to)
      running[t.object][t.aspect] = nil
      if r.done then r.done() end
      return
    end
    if frame > r.start then t.set(along(r.from, r.to, (frame - r.start) / (r.stop - r.start), r.shape)) end
    scheduleFrame(math.min(frame + r.period, r.stop), step, r.where)
  end
  step()
end

local function startRamp(target, to, seconds, shape, where, context, done)
  local r = {target = target, to = to, seconds = seconds, shape = shape, where = where, context = context, done = done}
  if active ~= nil then
    begin(r)
  else
    checkShape(shape, target.get(), to, context)
    reach(seconds)
    schedule(0, function() begin(r) end, where, context)
  end
end

-- plexa.ramp(target, to, seconds [, curve]): moves the target from where it is to `to` in
-- `seconds`, starting now (at the render's start when called outside one).
function plexa.ramp(target, to, seconds, curve)
  local t = targetOf(target, "plexa.ramp")
  if t.value then to = t.value(to, "plexa.ramp") end
  checkNumber(to, "plexa.ramp", "the value to move to")
  seconds = plexa._secondsetting(seconds, "plexa.ramp", "the duration")
  checkSeconds(seconds, "plexa.ramp", "the duration")
  startRamp(t, to, seconds, shapeOf(curve, "plexa.ramp"), here(), "plexa.ramp")
end

-- --- envelopes --------------------------------------------------------------------------------------

local Envelope = {}
Envelope.__index = Envelope

-- plexa.envelope{attack, decay, sustain, release [, peak = 1, rest = 0, curve, target]}: on
-- moves its target from where it is to `peak` in `attack` seconds, then to the sustain level
-- (rest + sustain x (peak - rest)) in `decay`; off moves it to `rest` in `release`.
function plexa.envelope(settings)
  if type(settings) ~= "table" then raise("plexa.envelope: expected a table {attack, decay, sustain, release}, got " .. describe(settings)) end
  local env = setmetatable({generation = 0}, Envelope)
  local defaults = {attack = 0.01, decay = 0.1, sustain = 0.7, release = 0.2}
  for k, name in ipairs({"attack", "decay", "sustain", "release"}) do
    local v = settings[name]
    if v == nil then v = settings[k] end
    if v == nil then v = defaults[name] end
    if name ~= "sustain" then v = plexa._secondsetting(v, "plexa.envelope", name) end
    if name == "sustain" then checkNumber(v, "plexa.envelope", "sustain") else checkSeconds(v, "plexa.envelope", name) end
    env[name] = v
  end
  -- A peak or rest in units ("2kHz") becomes the target's number once the envelope has one.
  local function level(v, what)
    if v == nil or type(v) == "string" then return v end
    return checkNumber(v, "plexa.envelope", what)
  end
  env.peak = settings.peak == nil and 1 or level(settings.peak, "peak")
  env.rest = settings.rest == nil and 0 or level(settings.rest, "rest")
  env.shape = shapeOf(settings.curve, "plexa.envelope")
  if settings.target ~= nil then env.target = targetOf(settings.target, "plexa.envelope") end
  return env
end

function Envelope:bind(target)
  self.target = targetOf(target, "envelope:bind")
  return self
end

local function boundTarget(env, context)
  if env.target == nil then
    raise(context .. ": the envelope moves nothing yet: give plexa.envelope{..., target = input} or call env:bind(input)")
  end
  return env.target
end

-- The envelope's peak or rest as the target's number.
local function levelOf(env, v, what)
  if type(v) ~= "string" then return v end
  if env.target.value == nil then raise("envelope: the " .. what .. " " .. describe(v) .. " needs a target that takes units") end
  return checkNumber(env.target.value(v, "plexa.envelope"), "plexa.envelope", what)
end

local function gateOn(env, where)
  env.generation = env.generation + 1
  local generation = env.generation
  local peak, rest = levelOf(env, env.peak, "peak"), levelOf(env, env.rest, "rest")
  local sustain = rest + env.sustain * (peak - rest)
  startRamp(env.target, peak, env.attack, env.shape, where, "envelope:on", function()
    if env.generation == generation then startRamp(env.target, sustain, env.decay, env.shape, where, "envelope:on") end
  end)
end

local function gateOff(env, where)
  env.generation = env.generation + 1
  startRamp(env.target, levelOf(env, env.rest, "rest"), env.release, env.shape, where, "envelope:off")
end

local function atOrNow(time, fn, where, context)
  if time == nil and active ~= nil then return fn() end
  if time == nil then time = 0 end
  checkSeconds(time, context, "the time")
  reach(time)
  schedule(time, fn, where, context)
end

-- env:on([time]) and env:off([time]): at `time` (now without it). A restart moves on from the
-- value the target has, so a retrigger does not click.
function Envelope:on(time)
  boundTarget(self, "envelope:on")
  local where = here()
  if time ~= nil then reach(checkSeconds(time, "envelope:on", "the time") + self.attack + self.decay) end
  atOrNow(time, function() gateOn(self, where) end, where, "envelope:on")
end

function Envelope:off(time)
  boundTarget(self, "envelope:off")
  local where = here()
  if time ~= nil then reach(checkSeconds(time, "envelope:off", "the time") + self.release) end
  atOrNow(time, function() gateOff(self, where) end, where, "envelope:off")
end

-- --- instruments ------------------------------------------------------------------------------------

local Instrument = {}
Instrument.__index = Instrument

local function outputOf(v, context)
  if isModule(v) then
    plexa.output(v, 0)
    return v, 0
  end
  if isA(v, "SyOutput") then
    local module = v:getModule()
    for i = 0, module:getNumOutputs() - 1 do
      if module:getOutputById(i) == v then return module, i end
    end
  end
  if type(v) == "table" and plexa.classname(v) == nil and isModule(v[1]) then
    plexa.output(v[1], v[2])
    return v[1], type(v[2]) == "string" and v[1]:getOutputIdByName(v[2]) or v[2]
  end
  raise(context .. ": the voice's output is a module (its first output), an output port or {module, \"output\"}, got " .. describe(v))
end

local function inputOf(v, context)
  if isA(v, "SyInput") then return v end
  if isModule(v) then return plexa.input(v, 0) end
  if type(v) == "table" and plexa.classname(v) == nil and isModule(v[1]) then return plexa.input(v[1], v[2]) end
  raise(context .. ": expected an input, a module (its first input) or {module, \"input\"}, got " .. describe(v))
end

-- A gate: a host envelope (on and off), a trigger input (a one-frame pulse to 1 at the note's
-- start) or, under `hold`, an input held at 1 for the note's length.
local function gatesOf(v, hold, context)
  local gates = {}
  local function add(g, held)
    if getmetatable(g) == Envelope then
      boundTarget(g, context)
      gates[#gates + 1] = {envelope = g}
    else
      local input = inputOf(g, context)
      local low = input:getResetValue()
      if low > 0 then low = 0 end
      gates[#gates + 1] = {input = input, low = low, held = held}
    end
  end
  local function addAll(list, held)
    if list == nil then return end
    if type(list) == "table" and plexa.classname(list) == nil and getmetatable(list) ~= Envelope
        and not isModule(list[1]) then
      for _, g in ipairs(list) do add(g, held) end
    else
      add(list, held)
    end
  end
  addAll(v, false)
  addAll(hold, true)
  return gates
end

-- A fresh band-limited saw thumps: its integrator starts from 0 at the start of a cycle, where the
-- settled wave is at the low end of its ramp, so the whole wave sits about half its span low and
-- settles only with the integrator's leak (about 1600 samples). Half a cycle in, the settled wave
-- passes 0: a voice's saw started there (its phase input's offset moved on by half a cycle) is
-- settled from its first sample. A saw restarted by a sync input keeps its cycle start.
local kFreshSaw = "SyModuleOscSawDSFBLIT"

local function inputNamed(module, name)
  for i = 0, module:getNumInputs() - 1 do
    local input = module:getInputById(i)
    if input:getName() == name then return input end
  end
end

local function startSawsSettled(module, seen)
  if seen[module] then return end
  seen[module] = true
  if plexa.classname(module) == kFreshSaw then
    local sync, phase = inputNamed(module, "sync"), inputNamed(module, "phase")
    if sync ~= nil and phase ~= nil and sync:getNumConnections() == 0 then
      phase:setOffset(phase:getOffset() + 0.5)
      phase:setResetValue(phase:getResetValue())  -- an unwired input's block holds the value it was last given
    end
  end
  for i = 0, module:getNumInputs() - 1 do
    local input = module:getInputById(i)
    for k = 0, input:getNumConnections() - 1 do
      local source = input:getConnectionById(k):getModule()
      if source ~= nil then startSawsSettled(source, seen) end
    end
  end
end

-- plexa.instrument{voices = N, build = function(voice) ... end}: build(i) makes voice i's modules
-- and answers {output = module or output, pitch = target or function(hz), gate = envelope or
-- trigger input (or a list), hold = input held during the note, velocity = target}.
function plexa.instrument(settings)
  local context = "plexa.instrument"
  if type(settings) ~= "table" then raise(context .. ": expected a table {voices = N, build = function(voice) ... end}, got " .. describe(settings)) end
  local count = settings.voices == nil and 1 or settings.voices
  if math.type(count) ~= "integer" and not (isNumber(count) and count == math.floor(count)) or count < 1 or count > 4096 then
    raise(context .. ": voices must be a whole number from 1 to 4096, got " .. describe(settings.voices))
  end
  if not isCallable(settings.build) then raise(context .. ": build must be a function that makes one voice, got " .. describe(settings.build)) end
  local inst = setmetatable({voices = {}, order = 0, notes = 0}, Instrument)
  local settled = {}  -- the saws started settled, each once
  for i = 1, math.tointeger(count) do
    local v = settings.build(i)
    if type(v) ~= "table" or plexa.classname(v) ~= nil then
      raise(string.format("%s: build(%d) must answer a table {output = ..., pitch = ..., gate = ...}, got %s", context, i, describe(v)))
    end
    local voice = {index = i, wires = {}, busy = false, since = 0, note = 0, made = v}
    voice.module, voice.outputId = outputOf(v.output, context)
    if v.pitch ~= nil then
      voice.pitch = isCallable(v.pitch) and v.pitch or targetOf(v.pitch, context).set
    end
    if v.velocity ~= nil then voice.velocity = targetOf(v.velocity, context).set end
    voice.gates = gatesOf(v.gate, v.hold, context)
    startSawsSettled(voice.module, settled)
    inst.voices[i] = voice
  end
  instruments[inst] = true
  return inst
end

-- inst:into(input): every voice's output wired into the input, each wire scaled by the velocity
-- of the voice's note (0 until the voice first plays, unless the voice takes velocity itself).
function Instrument:into(target)
  local input = inputOf(target, "inst:into")
  for _, voice in ipairs(self.voices) do
    local wire = input:connect(voice.module, voice.outputId)
    if wire == nil then raise("inst:into: the input refused the voice's output") end
    plexa._followchannels(voice.module, voice.outputId, input)
    if voice.velocity == nil then wire:setLevel(0) end
    voice.wires[#voice.wires + 1] = wire
  end
  return self
end

function Instrument:_free()
  for _, voice in ipairs(self.voices) do
    voice.busy, voice.since, voice.note = false, 0, 0
  end
  self.order = 0
end

-- A free voice (the one free the longest), else the one playing the oldest note.
local function allocate(inst)
  local free, oldest
  for _, voice in ipairs(inst.voices) do
    if not voice.busy then
      if free == nil or voice.since < free.since then free = voice end
    elseif oldest == nil or voice.since < oldest.since then
      oldest = voice
    end
  end
  return free or oldest
end

local function startNote(inst, hzValue, velocity, where)
  local voice = allocate(inst)
  inst.order = inst.order + 1
  inst.notes = inst.notes + 1
  voice.busy, voice.since, voice.note = true, inst.order, inst.notes
  if voice.pitch then voice.pitch(hzValue) end
  if voice.velocity then voice.velocity(velocity) else
    for _, wire in ipairs(voice.wires) do wire:setLevel(velocity) end
  end
  for _, g in ipairs(voice.gates) do
    if g.envelope then
      gateOn(g.envelope, where)
    else
      g.input:setResetValue(1)
      if not g.held then
        local note = voice.note
        scheduleFrame(active.frame + 1, function()
          if voice.note == note then g.input:setResetValue(g.low) end
        end, where)
      end
    end
  end
  return voice
end

local function stopNote(inst, voice, where)
  inst.order = inst.order + 1
  voice.busy, voice.since = false, inst.order
  for _, g in ipairs(voice.gates) do
    if g.envelope then gateOff(g.envelope, where) elseif g.held then g.input:setResetValue(g.low) end
  end
end

-- For MIDI bindings (live.lua): a note started now on a free voice, and that voice released
-- unless it has moved on to a later note meanwhile.
function Instrument:_noteon(pitch, velocity)
  local voice = startNote(self, hz(pitch, "inst:midi"), velocity, here())
  return voice, voice.note
end

function Instrument:_noteoff(voice, note)
  if voice.note == note and voice.busy then stopNote(self, voice, here()) end
end

-- inst:midi(channel): note-on and note-off on the MIDI channel (1 ... 16) play the voices, a
-- velocity of 0 ... 127 as 0 ... 1 (through plexa.midi.on, in live.lua).
function Instrument:midi(channel)
  if math.type(channel) ~= "integer" and not (isNumber(channel) and channel == math.floor(channel))
      or channel < 1 or channel > 16 then
    raise("inst:midi: the channel must be a whole number from 1 to 16, got " .. describe(channel))
  end
  local sounding = {}  -- note number -> {voice, its note serial}
  plexa.midi.on("note", function(ch, note, velocity)
    if ch ~= channel then return end
    local held = sounding[note]
    if held then self:_noteoff(held[1], held[2]) end
    local voice, serialOfNote = self:_noteon(note, velocity / 127)
    sounding[note] = {voice, serialOfNote}
  end)
  plexa.midi.on("noteoff", function(ch, note)
    if ch ~= channel then return end
    local held = sounding[note]
    if held then
      self:_noteoff(held[1], held[2])
      sounding[note] = nil
    end
  end)
  return self
end

-- inst:note(time, duration, pitch [, velocity]): plays a note (a name such as "C#3" or a MIDI
-- note number) for `duration` seconds; velocity 1 unless given.
function Instrument:note(time, duration, pitch, velocity)
  local context = "inst:note"
  checkSeconds(time, context, "the time")
  checkSeconds(duration, context, "the duration")
  local hzValue = hz(pitch, context)
  if velocity == nil then velocity = 1 end
  checkNumber(velocity, context, "the velocity")
  local where = here()
  reach(time + duration)
  schedule(time, function()
    local voice = startNote(self, hzValue, velocity, where)
    local note = voice.note
    schedule(time + duration, function()
      if voice.note == note and voice.busy then stopNote(self, voice, where) end
    end, where, context)
  end, where, context)
end

-- --- scores ------------------------------------------------------------------------------------------

-- plexa.score{{time, fn, args...}, {time, instrument, duration, pitch, velocity}, ...} [, {beats
-- = true}]: schedules each entry (fn(args...) or instrument:note); with beats = true the times
-- and the notes' durations are in beats at the tempo.
function plexa.score(entries, opts)
  if type(entries) ~= "table" or plexa.classname(entries) ~= nil then
    raise("plexa.score: expected a table of entries {time, function or instrument, ...}, got " .. describe(entries))
  end
  if opts ~= nil and type(opts) ~= "table" then raise("plexa.score: the options must be a table, got " .. describe(opts)) end
  local beats = opts ~= nil and opts.beats
  local function seconds(v) if beats then return plexa.beats(v) end return v end
  for i, e in ipairs(entries) do
    if type(e) ~= "table" or plexa.classname(e) ~= nil then
      raise(string.format("plexa.score: entry %d must be a table {time, function or instrument, ...}, got %s", i, describe(e)))
    end
    if not isNumber(e[1]) or e[1] < 0 then
      raise(string.format("plexa.score: entry %d: the time must be a number (0 or more), got %s", i, describe(e[1])))
    end
    local what = e[2]
    if getmetatable(what) == Instrument then
      if not isNumber(e[3]) then
        raise(string.format("plexa.score: entry %d: a note's duration must be a number, got %s", i, describe(e[3])))
      end
      what:note(seconds(e[1]), seconds(e[3]), e[4], e[5])
    elseif isCallable(what) then
      local args = table.pack(table.unpack(e, 3))
      plexa.at(seconds(e[1]), function() what(table.unpack(args, 1, args.n)) end)
    else
      raise(string.format("plexa.score: entry %d: the second element is a function or an instrument, got %s", i, describe(what)))
    end
  end
end

-- --- shorthands for building patches ---------------------------------------------------------------

-- plexa.module(className, {port = value, ...}): a new module, initialised and reset, with the
-- named inputs' reset values set (a module or an output port as the value wires it in instead).
function plexa.module(className, settings)
  if type(className) ~= "string" then raise("plexa.module: expected a class name, got " .. describe(className)) end
  if settings ~= nil and (type(settings) ~= "table" or plexa.classname(settings) ~= nil) then
    raise("plexa.module: the settings must be a table {port = value, ...}, got " .. describe(settings))
  end
  local module = plexa.new(className)
  if not isModule(module) then raise("plexa.module: " .. className .. " is not a module class") end
  module:init()
  module:reset()  -- its start state (an oscillator needs it before it sounds); nothing is wired yet
  local names = {}
  for name in pairs(settings or {}) do
    if type(name) ~= "string" then raise("plexa.module: port names are strings, got " .. describe(name)) end
    names[#names + 1] = name
  end
  table.sort(names)  -- the same order every run: wires are summed in the order they were made
  for _, name in ipairs(names) do
    local value = settings[name]
    local input = module:getInputByName(name)
    if input == nil then
      local list = {}
      for i = 0, module:getNumInputs() - 1 do list[#list + 1] = "'" .. (module:getInputById(i):getName() or "") .. "'" end
      raise(string.format("plexa.module: the %s has no input '%s' (its inputs: %s)", className, name,
        #list > 0 and table.concat(list, ", ") or "none"))
    end
    local text = type(value) == "string" and value or nil
    if text ~= nil then value = plexa._portsetting(module, name, value, "plexa.module") end
    if isNumber(value) then
      plexa._checkoutside(module, name, value)
      input:setResetValue(value)
      if text ~= nil then plexa._noteunits(module, name, text) end
    elseif isModule(value) or isA(value, "SyOutput") then
      local source, id = outputOf(value, "plexa.module")
      input:connect(source, id)
      plexa._followchannels(source, id, input)
    else
      raise(string.format("plexa.module: the value for '%s' is a number (its reset value), a setting in units "
        .. "(\"1000Hz\", \"250ms\", \"-6dB\", \"C4\", a named value) or a module or output to wire in, got %s", name,
        describe(value)))
    end
  end
  return module
end

-- plexa.chain(a, b, ...): each module's first output into the next one's first input; answers
-- the last module.
function plexa.chain(...)
  local modules = table.pack(...)
  if modules.n == 0 then raise("plexa.chain: expected modules to chain") end
  for i = 1, modules.n do
    if not isModule(modules[i]) then
      raise(string.format("plexa.chain: argument %d must be a module, got %s", i, describe(modules[i])))
    end
  end
  for i = 1, modules.n - 1 do plexa.connect(modules[i], 0, modules[i + 1], 0) end
  return modules[modules.n]
end
