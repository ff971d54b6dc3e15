-- plexa.plot and `plexa plot CLASS`: what a processing module does at its settings, measured
-- through the plugin's own render path (an output module pulling the module frame by frame, its
-- signal input driven by its reset value) and drawn by plexa._chart:
--   filters, the equaliser and the phaser: magnitude (dB) and phase against log frequency, from
--     the impulse response; modules that jitter their coefficients are averaged over several
--     impulses, and the picture says so;
--   shapers: the transfer curve, input -> output, one frame per input value;
--   the compressor: its static curve, the settled output level for a step from silence to each
--     input level (a fresh module for each, side chain and signal alike);
--   oscillators: one period of the wave from a reset.
-- What kind of picture suits a class, and whether it jitters, the class's notes say.

local plexa = plexa
local raise = plexa._raise

local kRate = 48000           -- every measurement runs at this mix rate
local kImpulseFrames = 16384  -- 340 ms of impulse response at most
local kShortestImpulse = 256
local kJitterFrames = 1 << 20 -- what the impulses of a jittering module may take together

-- The picture of a class: {kind = "response" | "transfer" | "compressor" | "period", jitter}, or nil.
local function kindOf(className)
  local notes = plexa._portreference[className]
  if notes == nil or notes.picture == nil then return nil end
  return {kind = notes.picture, jitter = notes.jitters}
end

local function plottable()
  local names = {}
  for _, name in ipairs(plexa.classes()) do
    if kindOf(name) then names[#names + 1] = name end
  end
  return table.concat(names, ", ")
end

local function inputNames(module)
  local names = {}
  for i = 0, module:getNumInputs() - 1 do names[#names + 1] = "'" .. (module:getInputById(i):getName() or "") .. "'" end
  return table.concat(names, ", ")
end

local function number(x) return string.format("%.4g", x) end

-- The settings as an ordered list of {port, value}, from a list of pairs or a table by name.
local function settingList(settings)
  local list = {}
  if settings == nil then return list end
  if type(settings) ~= "table" then raise("plexa.plot: the settings must be a table {port = value}, got " .. plexa._describe(settings)) end
  if #settings > 0 then
    for _, pair in ipairs(settings) do list[#list + 1] = {pair[1], pair[2]} end
  else
    for port, value in pairs(settings) do list[#list + 1] = {port, value} end
    table.sort(list, function(a, b) return tostring(a[1]) < tostring(b[1]) end)
  end
  for _, s in ipairs(list) do
    if type(s[1]) ~= "string" or (type(s[2]) ~= "number" and type(s[2]) ~= "string") then
      raise("plexa.plot: a setting is a port name and a number or a setting in units, got " .. plexa._describe(s[1]) .. " = " .. plexa._describe(s[2]))
    end
  end
  return list
end

-- A module of the class at the settings, pulled by an output module of its own.
local function rig(className, settings)
  local module = plexa.new(className)
  module:init()
  module:setMixRate(kRate)
  for _, s in ipairs(settings) do
    local input = module:getInputByName(s[1])
    if input == nil then
      raise(string.format("plexa plot: the %s has no input '%s' (its inputs: %s)", className, s[1], inputNames(module)))
    end
    -- A setting in units ("1000Hz", "highpass") at the measurement's rate; the settings the
    -- picture names are the numbers the module was given.
    s[2] = plexa._portsetting(module, s[1], s[2], "plexa plot")
    plexa._checkoutside(module, s[1], s[2])
    input:setResetValue(s[2])
  end
  local out = plexa.new("SyModuleOutFloatArray")
  out:init()
  out:setMixRate(kRate)
  out:setLevel(1)
  out:getInputByName("smp"):connect(module, 0)
  out:reset()
  return module, out
end

local function release(module, out)
  plexa.delete(out)
  plexa.delete(module)
end

-- Renders n frames; answers channel 0 of each as a Lua list.
local function run(out, n)
  local frames = plexa.floatarray(2 * n)
  out:calcStereoFloatArray(frames)
  local values = {}
  for k = 0, n - 1 do values[k + 1] = frames[2 * k] end
  plexa.delete(frames)
  return values
end

local function logSpaced(lo, hi, n)
  local f = {}
  for k = 0, n - 1 do f[k + 1] = lo * (hi / lo) ^ (k / (n - 1)) end
  return f
end

local function settingsText(settings)
  if #settings == 0 then return "at its reset values" end
  local parts = {}
  for _, s in ipairs(settings) do parts[#parts + 1] = s[1] .. " = " .. number(s[2]) end
  return table.concat(parts, ", ")
end

local measure = {}

-- One impulse from a reset: frame 0 carries 1, the rest 0. Answers the first n frames of the
-- response, added into `sum` when given.
local function impulse(out, smp, n, sum)
  out:reset()
  smp:setResetValue(1)
  local first = run(out, 1)
  smp:setResetValue(0)
  local frames = plexa.floatarray(2 * (n - 1))
  out:calcStereoFloatArray(frames)
  sum = sum or {}
  sum[1] = (sum[1] or 0) + first[1]
  for k = 1, n - 1 do sum[k + 1] = (sum[k + 1] or 0) + frames[2 * (k - 1)] end
  plexa.delete(frames)
  return sum
end

function measure.response(className, settings, info)
  local module, out = rig(className, settings)
  local smp = module:getInputByName("smp")
  -- The first impulse, at full length, says how long the module rings: where it has fallen a
  -- hundred dB below its peak.
  local h = impulse(out, smp, kImpulseFrames)
  local peak, last = 0, 1
  for k = 1, #h do peak = math.max(peak, math.abs(h[k])) end
  for k = 1, #h do
    if math.abs(h[k]) > peak * 1e-5 then last = k end
  end
  local length = kShortestImpulse
  while length < 2 * last and length < kImpulseFrames do length = length * 2 end
  local impulses = 1
  if info.jitter then
    -- Every impulse meets other jitter; their mean converges slowly, so as many as the frame
    -- budget allows.
    impulses = math.max(16, math.min(1024, kJitterFrames // length))
    for k = length + 1, #h do h[k] = nil end
    for _ = 2, impulses do impulse(out, smp, length, h) end
    for k = 1, length do h[k] = h[k] / impulses end
  end
  release(module, out)

  local freqs = logSpaced(20, kRate / 2, 500)
  local mags, phases = plexa._response(h, kRate, freqs)
  local db, degrees, top = {}, {}, -math.huge
  for k = 1, #freqs do
    db[k] = mags[k] > 0 and 20 * math.log(mags[k], 10) or -math.huge
    top = math.max(top, db[k])
    degrees[k] = phases[k] * 180 / math.pi
  end
  local phaseX, phaseY = {}, {}
  for k = 1, #freqs do
    -- A jump across ±180 degrees is a wrap, not a step: the curve breaks there.
    if k > 1 and math.abs(degrees[k] - degrees[k - 1]) > 180 then
      phaseX[#phaseX + 1] = freqs[k]
      phaseY[#phaseY + 1] = 0 / 0
    end
    phaseX[#phaseX + 1] = freqs[k]
    phaseY[#phaseY + 1] = degrees[k]
  end
  -- The -3 dB line against the pass band: the gain at 0 Hz or at half the rate, whichever is
  -- higher (a low-pass's, a high-pass's), or the top of the curve where both ends are far below
  -- it (a band-pass). A filter whose pass band sits below 0 dB (the 303's) crosses it at its cutoff.
  local dc, nyquist = 0, 0
  for k = 1, #h do
    dc = dc + h[k]
    nyquist = nyquist + (k % 2 == 1 and h[k] or -h[k])
  end
  local ends = math.max(math.abs(dc), math.abs(nyquist))
  local band = ends > 0 and 20 * math.log(ends, 10) or -math.huge
  if band < top - 12 then band = top end
  local ymax = math.max(6, math.ceil((top + 3) / 6) * 6)
  local notes = "impulse response at " .. kRate .. " Hz, " .. settingsText(settings)
  if info.jitter then
    notes = notes .. "; mean of " .. impulses .. " impulses (the module jitters at every sample)"
  end
  return {
    kind = "response", notes = notes,
    panels = {
      {xlabel = "frequency (Hz)", ylabel = "magnitude (dB)", xmin = 20, xmax = kRate / 2, xlog = true,
       ymin = ymax - 72, ymax = ymax, ystep = 12,
       series = {{x = freqs, y = db, colour = 0, name = "magnitude"},
                 {x = {20, kRate / 2}, y = {band - 3, band - 3}, colour = 2, dashed = true,
                  name = "-3 dB against the pass band"}}},
      {xlabel = "frequency (Hz)", ylabel = "phase (degrees)", xmin = 20, xmax = kRate / 2, xlog = true,
       ymin = -180, ymax = 180, ystep = 90,
       series = {{x = phaseX, y = phaseY, colour = 1, name = "phase"}}},
    },
  }
end

function measure.transfer(className, settings)
  local module, out = rig(className, settings)
  local smp = module:getInputByName("smp")
  local xs, ys, peak = {}, {}, 1
  for k = 0, 300 do
    local x = -1.5 + 3 * k / 300
    smp:setResetValue(x)
    xs[#xs + 1] = x
    ys[#ys + 1] = run(out, 1)[1]
    peak = math.max(peak, math.abs(ys[#ys]))
  end
  release(module, out)
  local edge = math.min(math.ceil(peak * 1.1 * 2) / 2, 16)
  return {
    kind = "transfer", notes = "one frame per input value at " .. kRate .. " Hz, " .. settingsText(settings),
    panels = {
      {xlabel = "input", ylabel = "output", xmin = -1.5, xmax = 1.5, ymin = -edge, ymax = edge,
       series = {{x = {-1.5, 1.5}, y = {-1.5, 1.5}, colour = 2, dashed = true, name = "output = input"},
                 {x = xs, y = ys, colour = 0, name = "transfer curve"}}},
    },
  }
end

local function settingOf(module, name)
  local input = module:getInputByName(name)
  return input and input:getResetValue() * input:getLevel() + input:getOffset() or 0
end

function measure.compressor(className, settings)
  local xs, ys = {}, {}
  local threshold
  for db = -48, 0, 1 do
    local module, out = rig(className, settings)
    local a = 10 ^ (db / 20)
    module:getInputByName("smp"):setResetValue(a)
    local ctl = module:getInputByName("smpctl")
    if ctl then ctl:setResetValue(a) end
    threshold = threshold or settingOf(module, "threshold")
    -- The detector's 32-step window, the attack, and a margin: the gain has settled by then.
    local attack = math.max(0.1, math.min(500, settingOf(module, "attackspd")))
    local frames = 32 + math.ceil(attack * kRate / 1000) + 64
    local values = run(out, frames)
    local y = math.abs(values[#values])
    release(module, out)
    xs[#xs + 1] = db
    ys[#ys + 1] = y > 0 and 20 * math.log(y, 10) or -math.huge
  end
  local t = 20 * math.log(math.max(0.01, math.min(1, threshold)), 10)
  return {
    kind = "compressor",
    notes = "settled output for a step from silence to each input level (side chain and signal alike) at " .. kRate ..
      " Hz, " .. settingsText(settings),
    panels = {
      {xlabel = "input level (dBFS)", ylabel = "output level (dBFS)", xmin = -48, xmax = 0, ymin = -48, ymax = 6, ystep = 6,
       series = {{x = {-48, 0}, y = {-48, 0}, colour = 2, dashed = true, name = "output = input"},
                 {x = {t, t}, y = {-48, 6}, colour = 1, dashed = true, name = "threshold"},
                 {x = xs, y = ys, colour = 0, name = "static curve"}}},
    },
  }
end

function measure.period(className, settings)
  local module, out = rig(className, settings)
  -- An oscillator's period follows its pitch, a low-frequency one's its rate (both in Hz).
  local pitch = settingOf(module, module:getInputByName("pitch") and "pitch" or "rate")
  if not (pitch > 0) then raise("plexa plot: cannot plot one period of a " .. className .. " at a pitch of " .. number(pitch) .. " Hz") end
  local frames = math.min(math.ceil(kRate / pitch) + 1, 2 * kRate)
  out:reset()
  local values = run(out, frames)
  release(module, out)
  local xs, peak = {}, 1
  for k = 1, #values do
    xs[k] = (k - 1) * 1000 / kRate
    peak = math.max(peak, math.abs(values[k]))
  end
  local edge = math.ceil(peak * 1.15 * 4) / 4
  return {
    kind = "period",
    notes = "one period (" .. number(1000 / pitch) .. " ms) from a reset, at " .. kRate .. " Hz, " .. settingsText(settings),
    panels = {
      {xlabel = "time (ms)", ylabel = "output", xmin = 0, xmax = 1000 / pitch, ymin = -edge, ymax = edge,
       series = {{x = xs, y = values, colour = 0, name = "wave"}}},
    },
  }
end

local kTitles = {response = "frequency response", transfer = "transfer curve", compressor = "static curve",
                 period = "one period"}

-- plexa.plot(className, settings, file): settings {port = value} (or a list of {port, value});
-- answers {kind, file, panels = {{x, y, w, h, xmin, xmax, xlog, ymin, ymax}, ...}}: the panels'
-- places in the picture and their axes.
function plexa.plot(className, settings, file)
  if type(className) ~= "string" then raise("plexa.plot: expected a class name, got " .. plexa._describe(className)) end
  plexa._classinfo(className)  -- an unknown class: an error with a suggestion
  local info = kindOf(className)
  if info == nil then
    raise(string.format("plexa plot: cannot plot a %s; it draws these classes: %s", className, plottable()))
  end
  if type(file) ~= "string" or file == "" then raise("plexa.plot: expected a picture file (.png or .svg), got " .. plexa._describe(file)) end
  plexa._checkpicture(file)
  local picture = measure[info.kind](className, settingList(settings), info)
  picture.file = file
  picture.title = className .. ": " .. kTitles[info.kind]
  local places = plexa._chart(picture)
  local layout = {kind = picture.kind, file = file, panels = {}}
  for k, p in ipairs(picture.panels) do
    layout.panels[k] = {x = places[k].x, y = places[k].y, w = places[k].w, h = places[k].h, xmin = p.xmin,
                        xmax = p.xmax, xlog = p.xlog or false, ymin = p.ymin, ymax = p.ymax}
  end
  return layout
end

function plexa._plotcommand(className, settings, file)
  local layout = plexa.plot(className, settings, file)
  io.stderr:write(string.format("plexa: the %s of a %s drawn to %s\n", kTitles[layout.kind], className, file))
end
