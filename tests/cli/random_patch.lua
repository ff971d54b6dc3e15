-- A random patch over the plugin's module classes, for the save property test: plexa render
-- random_patch.lua --save saved.lua -- seed=N [first=CLASS]. Every module class of plexa.classes()
-- can appear (a class added later is covered without an edit); `first` is always among them.
-- The patch sets what a script can set generically: reset values within their ranges, port
-- levels, offsets, clamp modes, interpolation and channels, wires with levels and offsets
-- (feedback wires among them), names (some of them those of the saved script's own helpers),
-- the classes' own int and float settings, samples and frequency tables where a class takes
-- them, tick durations, resets; and modules the output does not reach.
local seed = math.tointeger(tonumber(plexa.args.seed or "1"))
math.randomseed(seed)
local function chance(p) return math.random() < p end
local function pick(list) return list[math.random(#list)] end

local classes = {}
for _, name in ipairs(plexa.classes()) do
  local probe = plexa.new(name)
  if name ~= "SyModule" and plexa.isa(probe, "SyModule") then classes[#classes + 1] = name end
  plexa.delete(probe)
end

plexa.mixrate(pick({8000, 22050, 44100, 48000}))

-- The class's own settings: get/set pairs of one int or float (as plexa.save finds them).
local function settingsOf(className)
  local getters, setters, list = {}, {}, {}
  for _, m in ipairs(plexa._classinfo(className).methods) do
    local verb, setting = m.name:match("^([gs]et)(%u%w*)$")
    if setting ~= nil and setting ~= "MixRate" and setting ~= "Name" and setting ~= "TickDuration" then
      if verb == "get" and #m.params == 0 and (m.result == "int" or m.result == "float") then getters[setting] = m.result end
      if verb == "set" and #m.params == 1 and (m.params[1] == "int" or m.params[1] == "float") then setters[setting] = m.params[1] end
    end
  end
  for setting, kind in pairs(setters) do
    if getters[setting] == kind then list[#list + 1] = {setting, kind} end
  end
  table.sort(list, function(a, b) return a[1] < b[1] end)
  return list
end

local function value(lo, hi)
  if chance(0.05) then return -0.0 end
  if chance(0.1) then return lo end
  return lo + (hi - lo) * math.random()
end

local kNames = {"module", "wire", "refresh", "plexa", "math", "string", "_ENV", "patch", "lead", "lead", "not a name"}

local modules = {}
local function make(className)
  local m = plexa.new(className)
  m:init()
  if chance(0.3) then m:setName(pick(kNames)) end
  for _, s in ipairs(settingsOf(className)) do
    if chance(0.3) then
      local v = s[2] == "int" and math.random(0, 2) or value(0, 1)
      pcall(m["set" .. s[1]], m, v)
    end
  end
  if chance(0.1) then m:setTickDuration(value(0.05, 1)) end
  for i = 0, m:getNumInputs() - 1 do
    local input = m:getInputById(i)
    -- In a random order: what an input holds can depend on it (its value is refreshed with the
    -- level and offset of the moment).
    local changes = {
      function() input:setResetValue(value(input:getMinResetValue(), input:getMaxResetValue())) end,
      function() input:setLevel(value(0, 2)) end,
      function() input:setOffset(value(-1, 1)) end,
      function() input:setClampMode(math.random(0, 2)) end,
      function() input:setInterpol(value(0, 1)) end,
      function() input:setNumChannels(math.random(1, 2)) end,
    }
    local odds = {0.6, 0.15, 0.15, 0.1, 0.1, 0.1}
    for k = #changes, 2, -1 do
      local j = math.random(k)
      changes[k], changes[j], odds[k], odds[j] = changes[j], changes[k], odds[j], odds[k]
    end
    for k, change in ipairs(changes) do
      if chance(odds[k]) then change() end
    end
  end
  for i = 0, m:getNumOutputs() - 1 do
    local output = m:getOutputById(i)
    if chance(0.15) then output:setLevel(value(0, 2)) end
    if chance(0.15) then output:setOffset(value(-1, 1)) end
    if chance(0.1) then output:setNumChannels(math.random(1, 2)) end
  end
  modules[#modules + 1] = m
  return m
end

-- Modules in a random order, the `first` class among them; each input may be wired from modules
-- made before it, and now and then from one made after it (a feedback wire).
local count = math.random(2, 8)
local wanted = {}
for k = 1, count do wanted[k] = pick(classes) end
if plexa.args.first then wanted[math.random(count)] = plexa.args.first end
for _, className in ipairs(wanted) do make(className) end
local out = plexa.new("SyModuleOutFloatArray")
out:init()

local function wire(source, target, input)
  if source:getNumOutputs() == 0 then return end
  local w = plexa.connect(source, math.random(0, source:getNumOutputs() - 1), target, input)
  if chance(0.3) then w:setLevel(value(0, 2)) end
  if chance(0.2) then w:setOffset(value(-1, 1)) end
end
for k, m in ipairs(modules) do
  for i = 0, m:getNumInputs() - 1 do
    if k > 1 and chance(0.5) then wire(modules[math.random(k - 1)], m, i) end
    if chance(0.05) then wire(modules[math.random(k, #modules)], m, i) end
  end
end
-- The output hears a few of them; the others may stay unreached.
for k = 1, math.random(1, 3) do wire(pick(modules), out, 0) end

-- Samples and tables where a class takes them, then resets.
local function has(m, method) return pcall(function() return m[method] end) end
for _, m in ipairs(modules) do
  if has(m, "setFreqTable") and chance(0.3) then
    local t = {}
    for n = 1, 128 do t[n] = 8.18 * 2 ^ ((n - 1) / 12) end
    m:setFreqTable(plexa.floatarray(t))
  end
  if has(m, "setSamples") and chance(0.8) then
    local frames = {}
    for n = 1, 2 * math.random(50, 400) do frames[n] = math.random() * 2 - 1 end
    m:setSamples(plexa.floatarray(frames))
  end
end
if chance(0.5) then out:reset() end
if chance(0.3) then pick(modules):reset() end
-- Now and then a level or offset changed after the resets.
for _, m in ipairs(modules) do
  for i = 0, m:getNumInputs() - 1 do
    if chance(0.05) then m:getInputById(i):setOffset(value(-1, 1)) end
    if chance(0.05) then m:getInputById(i):setLevel(value(0, 2)) end
  end
end
return out
