-- plexa.save(module, "patch.lua"): the whole patch the module reaches, written as a Lua script a
-- person can read and edit, which rebuilds the same graph and renders the same bits. Every module
-- with its settings (port reset values, levels, offsets, smoothing, clamp modes, channels, ranges,
-- the module's own settings through its getters, its stream record where no getter covers it),
-- every wire with its level and offset, the samples and frequency tables attached (samples loaded
-- from files by path), and the resets the script made, in the order it made them.
--
-- Some of that the plugin keeps without a getter (the order of init, which draws from the shared
-- random source for the noise module, the resets, the attached arrays, the tick duration), so the
-- host notes it as the script goes, through replacements of those methods.

local plexa = plexa
local raise = plexa._raise
local describe = plexa._describe

local known = {}
for _, name in ipairs(plexa.classes()) do known[name] = true end
if not known.SyModule then return end

-- Keyed by handle, and holding it: a handle the script drops would be collected and its object
-- handed out again as a new handle, losing what was noted about it (a port set with
-- plexa.input(m, "x"):setResetValue(v) is dropped at once). The handles are small, and a
-- handle keeps nothing else alive.
local function notes() return {} end

local sequence = 0
local function nextSequence()
  sequence = sequence + 1
  return sequence
end

local initOrder = notes()     -- module -> when its first init ran
-- A reset resets every module it reaches through their inputs, not only the one it is called
-- on: module -> the latest reset that reached it, and its place in that reset's walk.
local resetOrder = notes()
local resetRank = notes()
local attached = notes()      -- external-sample module -> the float array it plays
local freqTables = notes()    -- oscillator -> its frequency table
local tickDurations = notes() -- module -> the latest setTickDuration
local resetValueSet = notes() -- inputs whose setResetValue the script called (it fills their block buffer)
-- An input's value and block buffer hold level x reset value + offset as they were at its latest
-- refresh (its module's reset, or setResetValue while nothing is wired into it; init refreshes
-- with level 1 and offset 0), and a block render reads an unwired input's buffer: input -> the
-- level and offset of that refresh.
local refreshKind = notes()    -- input -> "reset" or "value" (setResetValue)
local refreshLevel = notes()
local refreshOffset = notes()
local refreshValue = notes()
local function noteRefresh(input, kind)
  refreshKind[input] = kind
  refreshLevel[input], refreshOffset[input], refreshValue[input] = input:getLevel(), input:getOffset(), input:getResetValue()
end

-- The modules feeding `module`, itself first, each once (cycles included), in the order of a
-- depth-first walk: inputs in order, each input's wires oldest first. The walk (plexa._eachwire,
-- the render-start checks' too) keeps its own stack, so a chain of any length is walked.
local function upstream(module)
  local order = {}
  plexa._eachwire(module, true, function(m) order[#order + 1] = m end)
  return order
end

plexa._upstream = upstream  -- for the tests, on graphs of stand-in modules

local function replace(className, method, wrap)
  if known[className] then plexa._hook(className, method, wrap) end
end

replace("SyModule", "init", function(init)
  return function(module, ...)
    if initOrder[module] == nil then initOrder[module] = nextSequence() end
    return init(module, ...)
  end
end)

-- The players whose reset detaches their samples (the triggered sampler keeps its own).
local kResetDetaches = {"SyModuleExtSample"}
local function resetDetaches(m)
  for _, cls in ipairs(kResetDetaches) do
    if known[cls] and plexa.isa(m, cls) then return true end
  end
  return false
end

replace("SyModule", "reset", function(reset)
  return function(module, ...)
    local call = nextSequence()
    for k, m in ipairs(upstream(module)) do
      resetOrder[m], resetRank[m] = call, k
      if attached[m] ~= nil and resetDetaches(m) then attached[m] = nil end
      for i = 0, m:getNumInputs() - 1 do noteRefresh(m:getInputById(i), "reset") end
    end
    return reset(module, ...)
  end
end)

replace("SyInput", "setResetValue", function(setResetValue)
  return function(input, ...)
    resetValueSet[input] = true
    local unwired = input:getNumConnections() == 0
    local result = setResetValue(input, ...)
    if unwired then noteRefresh(input, "value") end
    return result
  end
end)

replace("SyModule", "setTickDuration", function(setTickDuration)
  return function(module, value, ...)
    tickDurations[module] = value
    return setTickDuration(module, value, ...)
  end
end)

replace("SyModuleOsc", "setFreqTable", function(setFreqTable)
  return function(module, array, ...)
    local result = setFreqTable(module, array, ...)
    if array == nil or (plexa.classname(array) ~= nil and #array >= 128) then freqTables[module] = array end
    return result
  end
end)

-- Called by the sample-rate check's replacement of setSamples.
function plexa._attached(module, array)
  attached[module] = plexa.classname(array) == "FloatArray" and #array >= 2 and array or nil
end

-- --- writing Lua -------------------------------------------------------------------------------------

local function f32(x) return string.unpack("f", string.pack("f", x)) end

-- Whether two settings differ in any bit: -0.0 is not 0, and a NaN differs from everything.
local function differs(a, b)
  if math.type(a) == "integer" and math.type(b) == "integer" then return a ~= b end
  return string.pack("<d", a) ~= string.pack("<d", b)
end

local kQuietNaN = string.pack("<f", math.abs(0 / 0))

-- The shortest text that reads back as the same 32-bit float (every setting is one), its sign
-- included: -0.0 and a NaN of either sign (0 / 0 alone has the sign the processor gives it).
local function number(v)
  if math.type(v) == "integer" then return tostring(v) end
  if v ~= v then
    local bits = string.pack("<f", v)
    local negative = bits:byte(4) >= 0x80
    if bits:sub(1, 3) .. string.char(bits:byte(4) & 0x7f) == kQuietNaN then
      return negative and "-math.abs(0 / 0)" or "math.abs(0 / 0)"
    end
    return string.format("(string.unpack(\"<f\", %q))", bits)
  end
  if v == 0 and 1 / v < 0 then return "-0.0" end
  if v == math.huge then return "math.huge" end
  if v == -math.huge then return "-math.huge" end
  if v == math.floor(v) and math.abs(v) < 2^53 then return string.format("%d", v) end
  for digits = 1, 17 do
    local text = string.format("%." .. digits .. "g", v)
    if f32(tonumber(text)) == v or tonumber(text) == v then return text end
  end
  return string.format("%.17g", v)
end

local function isName(text)
  return type(text) == "string" and text:match("^[%a_][%w_]*$") ~= nil and not ({
    ["and"] = 1, ["break"] = 1, ["do"] = 1, ["else"] = 1, ["elseif"] = 1, ["end"] = 1, ["false"] = 1, ["for"] = 1,
    ["function"] = 1, ["goto"] = 1, ["if"] = 1, ["in"] = 1, ["local"] = 1, ["nil"] = 1, ["not"] = 1, ["or"] = 1,
    ["repeat"] = 1, ["return"] = 1, ["then"] = 1, ["true"] = 1, ["until"] = 1, ["while"] = 1})[text]
end

local function key(name)
  if isName(name) then return name end
  return string.format("[%q]", name)
end

-- --- what a module holds ---------------------------------------------------------------------------

local kInputDefaults = {
  {"Level", 1}, {"Offset", 0}, {"Interpol", 1}, {"ClampMode", 0}, {"EnableForceSampleExactMode", 0},
  {"MinLevel", 0}, {"MaxLevel", 2}, {"MinOffset", -1}, {"MaxOffset", 1}, {"MinInterpol", 0}, {"MaxInterpol", 1},
}
local kOutputDefaults = {
  {"Level", 1}, {"Offset", 0}, {"MinLevel", 0}, {"MaxLevel", 2}, {"MinOffset", -1}, {"MaxOffset", 1},
}
local kWireDefaults = {
  {"MinLevel", 0}, {"MaxLevel", 2}, {"MinOffset", -1}, {"MaxOffset", 1},
  {"UiPositionX", 0}, {"UiPositionY", 0}, {"UiAutoLayout", 0},
}

-- The class notes are read on first use: when a patch is saved, not at start-up.
local function referenceOf(className) return (plexa._portreference or {})[className] end

-- The module's own settings: get/set pairs of one int or float, published by its class or an
-- ancestor, with the value they have after init where the reference knows it.
local kHandledElsewhere = {MixRate = true, Name = true}
local function settingsOf(className)
  local info = plexa._classinfo(className)
  local defaults, counts = {}, {}
  for _, cls in ipairs(info.ancestry) do
    local reference = referenceOf(cls) or {}
    for id, value in pairs(reference.settings or {}) do
      if defaults[id] == nil then defaults[id] = value end
    end
    for id, count in pairs(reference.lists or {}) do
      if counts[id] == nil then counts[id] = count end
    end
  end
  -- A setting that is a list (its class says how long) is read and set by index: getStep(i),
  -- setStep(i, v).
  local function isValue(t) return t == "int" or t == "float" end
  local getters, setters = {}, {}
  for _, m in ipairs(info.methods) do
    local prefix, letter, setting = m.name:match("^(u?i?)([GgSs])et(%u%w*)$")
    local wellFormed = (prefix == "" and letter == letter:lower()) or (prefix == "ui" and letter == letter:upper())
    if setting ~= nil and wellFormed and not kHandledElsewhere[setting] then
      local id = prefix == "ui" and "ui" .. setting or setting
      local isGet = letter:lower() == "g"
      local indexed = counts[id] ~= nil and 1 or 0
      if indexed == 1 and m.params[1] ~= "int" then
        -- not the list's own accessors
      elseif isGet and #m.params == indexed and isValue(m.result) then
        getters[id] = m
      elseif not isGet and #m.params == 1 + indexed and isValue(m.params[1 + indexed]) then
        setters[id] = m
      end
    end
  end
  local list = {}
  for _, m in ipairs(info.methods) do
    for id, g in pairs(getters) do
      if g == m and setters[id] ~= nil and setters[id].params[#setters[id].params] == g.result then
        list[#list + 1] = {getter = g.name, setter = setters[id].name, default = defaults[id], count = counts[id]}
      end
    end
  end
  return list, info
end

local function variableFor(module, used, suffixes)
  local base = module:getName()
  if not isName(base) then
    local short = plexa.classname(module):gsub("^SyModule", ""):gsub("^Sy", "")
    base = short:sub(1, 1):lower() .. short:sub(2)
    if not isName(base) then base = "module" end
  end
  -- The next suffix to try is kept per base: a patch of many modules of one class names them
  -- in a time linear in their number.
  local name, k = base, suffixes[base] or 1
  while used[name] do
    k = k + 1
    name = base .. "_" .. k
  end
  suffixes[base] = k
  used[name] = true
  return name
end

local function portsOf(module, outputs)
  local list = {}
  for i = 0, math.maxinteger do
    local p
    if outputs then p = module:getOutputById(i) else p = module:getInputById(i) end
    if p == nil then break end
    list[#list + 1] = p
  end
  return list
end

-- How the saved script reaches a port: by its name where that is the declared one and unique,
-- else by index.
local function portKeys(module, outputs)
  local entry = referenceOf(plexa.classname(module))
  local declared = entry and (outputs and entry.outputs or entry.inputs) or nil
  local ports = portsOf(module, outputs)
  local count = {}
  for _, p in ipairs(ports) do
    local name = p:getName() or ""
    count[name] = (count[name] or 0) + 1
  end
  local keys = {}
  for i, p in ipairs(ports) do
    local name = p:getName() or ""
    local asDeclared = declared == nil or (declared[i] ~= nil and declared[i].name == name)
    if count[name] == 1 and name ~= "" and asDeclared then keys[i] = string.format("%q", name)
    else keys[i] = tostring(i - 1) end
  end
  return ports, keys, declared
end

local function arrayText(array)
  local values = {}
  for i = 0, #array - 1 do values[#values + 1] = number(array[i]) end
  local lines = {}
  for i = 1, #values, 8 do lines[#lines + 1] = table.concat(values, ", ", i, math.min(i + 7, #values)) end
  return "plexa.floatarray{\n  " .. table.concat(lines, ",\n  ") .. "\n}"
end

-- --- plexa.save ------------------------------------------------------------------------------------

local function isModule(v) return plexa.classname(v) ~= nil and plexa.isa(v, "SyModule") end

-- Whether the module's class draws from the shared random source (its notes say so).
local function drawsRandom(m)
  for _, cls in ipairs(plexa._classinfo(plexa.classname(m)).ancestry) do
    if (referenceOf(cls) or {}).random then return true end
  end
  return false
end

-- More modules than this are fields of one table in the saved script: a Lua function holds at
-- most 200 local variables.
local kMostLocals = 150
-- Names the saved script itself uses after its modules are made: a module is never called so.
local kReserved = {"module", "wire", "refresh", "plexa", "math", "string", "_ENV"}

-- The path of the file `target` (absolute) from the folder of the script saved at `script`, or nil
-- where the two share no folder below the root (another tree: the absolute path is clearer and
-- survives moving the script). A saved patch finds its samples from its own folder, so the folder
-- and its samples move together.
local function relativeTo(script, target)
  local folder = script:match("^(.*)/[^/]*$") or "."
  if folder == "" then folder = "/" end
  local full = plexa._fullpath(folder)
  if full == nil or target:sub(1, 1) ~= "/" then return nil end
  local function parts(p)
    local list = {}
    for part in p:gmatch("[^/]+") do list[#list + 1] = part end
    return list
  end
  local from, to = parts(full), parts(target)
  local common = 0
  while common < #from and common < #to - 1 and from[common + 1] == to[common + 1] do common = common + 1 end
  if common == 0 then return nil end
  local steps = {}
  for _ = common + 1, #from do steps[#steps + 1] = ".." end
  for k = common + 1, #to do steps[#steps + 1] = to[k] end
  return table.concat(steps, "/")
end

local function patchText(top, path)
  local classSettings = {}  -- class -> {settings, info}: the same for every module of a class
  local function settingsOfClass(cls)
    if classSettings[cls] == nil then classSettings[cls] = table.pack(settingsOf(cls)) end
    return table.unpack(classSettings[cls], 1, 2)
  end
  local modules = upstream(top)
  -- Modules the output does not reach but that draw from the shared random source: the draws
  -- the patch's own modules get (the noise module's seeds at init) come after theirs, so the
  -- saved script makes them too, in their place in the order of init.
  local reached = {}
  for _, m in ipairs(modules) do reached[m] = true end
  local unreached = {}
  for m in pairs(initOrder) do
    if not reached[m] and pcall(plexa.isa, m, "SyModule") and drawsRandom(m) then
      modules[#modules + 1] = m
      unreached[m] = true
    end
  end
  local discovered = {}
  for k, m in ipairs(modules) do discovered[m] = k end
  -- In the order of their init: the noise module draws its seeds from the shared random source
  -- there, and so the saved script draws them in the same order.
  table.sort(modules, function(a, b)
    local ia, ib = initOrder[a] or math.huge, initOrder[b] or math.huge
    if ia ~= ib then return ia < ib end
    return discovered[a] < discovered[b]
  end)

  local out = {}
  local function emit(...) out[#out + 1] = string.format(...) end
  emit("-- %s: a patch saved by plexa.save. Render it with: plexa render %s", path:match("[^/]*$"), path)
  -- The bits it rendered to when saved are those of this sound version (docs/sound.md).
  emit("-- plexa sound version %d", plexa.soundversion)
  emit("--")
  emit("-- Each module with its settings, then the wires between them, then what the original script")
  emit("-- did last (resets, attached samples). Edit the numbers freely.")
  local events = plexa._pendingevents and plexa._pendingevents() or 0
  if events > 0 then
    -- Events are Lua functions, not settings: the saved patch is the one they start from.
    emit("--")
    emit("-- The original also scheduled %d events (plexa.at, notes, ramps, ...). They are Lua code, not", events)
    emit("-- settings, and are not saved: this script renders the patch as it stood before them.")
    plexa._warn(string.format("plexa.save: the %d events the script scheduled are not saved (they are Lua code); "
      .. "%s renders the patch as it stood before them", events, path))
  end
  emit("")

  -- One mix rate for most modules, through plexa.mixrate; the others set their own.
  local rates, common, most = {}, nil, 0
  for _, m in ipairs(modules) do
    local r = m:getMixRate()
    rates[r] = (rates[r] or 0) + 1
    if rates[r] > most or (rates[r] == most and r == top:getMixRate()) then common, most = r, rates[r] end
  end
  local defaultRate = 8000
  -- The settings the patch gave in units ("1000Hz") that are written so again: those whose text,
  -- converted where the saved script converts it (in module() below, at the mix rate it sets
  -- first and the tempo), still gives the bits the port holds; a port the script set to another
  -- number since, or a module at a rate of its own, gets its number.
  local tempo, unitTexts, anyUnits, tempoNeeded = plexa.tempo(), {}, false, false
  for _, m in ipairs(modules) do
    local given = plexa._givenunits(m)
    if given ~= nil then
      local cls = plexa.classname(m)
      local inputs, inputKeys = portKeys(m, false)
      for i, p in ipairs(inputs) do
        local text = given[p:getName() or ""]
        local value = refreshKind[p] == "reset" and refreshValue[p] or p:getResetValue()
        local converted = text ~= nil and inputKeys[i]:sub(1, 1) == '"'
          and plexa._portvalue(cls, p:getName(), text, common, tempo) or nil
        if converted ~= nil and not differs(f32(converted), value) then
          local atOtherTempo = plexa._portvalue(cls, p:getName(), text, common, tempo * 2)
          unitTexts[p], anyUnits = text, true
          tempoNeeded = tempoNeeded or atOtherTempo == nil or differs(f32(atOtherTempo), value)
        end
      end
    end
  end
  -- A text in units is converted at the rate and tempo the script sets, not at any other the
  -- command line or a loading script chose.
  if common ~= defaultRate or anyUnits then emit("plexa.mixrate(%s)", number(common)) else common = defaultRate end
  if tempoNeeded then emit("plexa.tempo(%s)", number(tempo)) end
  emit("")
  emit("local function module(class, resets)  -- a new module, initialised, with its inputs' reset values")
  emit("  local m = plexa.new(class)")
  emit("  m:init()")
  if anyUnits then
    emit("  for input, value in pairs(resets or {}) do")
    emit("    -- a setting in units (\"1000Hz\", \"250ms\", \"-6dB\") as the port's number at the mix rate and tempo")
    emit("    plexa.input(m, input):setResetValue(plexa._portsetting(m, input, value, class))")
    emit("  end")
  else
    emit("  for input, value in pairs(resets or {}) do plexa.input(m, input):setResetValue(value) end")
  end
  emit("  return m")
  emit("end")
  emit("")
  emit("local function wire(source, output, target, input, level, offset)")
  emit("  local w = plexa.connect(source, output, target, input)")
  emit("  w:setLevel(level or 1)")
  emit("  w:setOffset(offset or 0)")
  emit("  return w")
  emit("end")

  local used, suffixes, names = {}, {}, {}
  for _, word in ipairs(kReserved) do used[word] = true end
  local many = #modules > kMostLocals
  for _, m in ipairs(modules) do names[m] = (many and "patch." or "") .. variableFor(m, used, suffixes) end
  if many then
    emit("")
    emit("local patch = {}  -- the modules, too many for a local variable each")
  end

  -- What the script did last: its resets in their order, then the samples attached after them.
  -- A reset the script called on a module that is not saved still reset the saved ones it
  -- reached: those are reset here, each reset saved once for all that it reaches.
  local resets = {}
  for _, m in ipairs(modules) do
    if resetOrder[m] ~= nil then resets[#resets + 1] = m end
  end
  table.sort(resets, function(a, b)
    if resetOrder[a] ~= resetOrder[b] then return resetOrder[a] < resetOrder[b] end
    return resetRank[a] < resetRank[b]
  end)
  local last, resetCovered = {}, {}
  local hereNeeded = false  -- a sample found from the saved script's folder, named by `here`
  local here, taken = "here", {}
  for _, name in pairs(names) do taken[name] = true end
  while taken[here] do here = here .. "_" end
  for _, m in ipairs(resets) do
    if not resetCovered[m] then
      last[#last + 1] = string.format("%s:reset()", names[m])
      for _, u in ipairs(upstream(m)) do resetCovered[u] = true end
    end
  end

  -- What an input's value and block buffer were last refreshed with, where the saved script's own
  -- refreshes (at init, and at the resets it ends with) would give other bits: "reset" (the
  -- settings below carry the level, offset and reset value of the original's latest reset, and
  -- the final ones follow the resets), "early" (refreshed before the wires, as the original did
  -- while the input was unwired) or "late" (refreshed after the resets: an unwired input).
  local refreshPlan, needsRefresh = {}, false
  for _, m in ipairs(modules) do
    for _, p in ipairs(portsOf(m, false)) do
      local kind = refreshKind[p]
      local level, offset, value = refreshLevel[p], refreshOffset[p], refreshValue[p]
      local finalLevel, finalOffset, finalValue = p:getLevel(), p:getOffset(), p:getResetValue()
      if kind == "reset" then
        if differs(level, finalLevel) or differs(offset, finalOffset) or differs(value, finalValue) then
          refreshPlan[p] = "reset"
        end
      elseif kind == "value" then
        local savedLevel, savedOffset = 1, 0
        if resetCovered[m] then savedLevel, savedOffset = finalLevel, finalOffset end
        if differs(level, savedLevel) or differs(offset, savedOffset) or differs(value, finalValue) then
          if p:getNumConnections() == 0 then refreshPlan[p] = "late"
          elseif not resetCovered[m] then refreshPlan[p] = "early" end
          needsRefresh = needsRefresh or refreshPlan[p] ~= nil
        end
      end
    end
  end
  if needsRefresh then
    emit("")
    emit("-- Refreshes an input's value with this level, offset and reset value, as the original last did, and")
    emit("-- keeps its level and offset (a block render reads an unwired input's value as it was refreshed).")
    emit("local function refresh(port, level, offset, value)")
    emit("  local nowLevel, nowOffset = port:getLevel(), port:getOffset()")
    emit("  port:setLevel(level)")
    emit("  port:setOffset(offset)")
    emit("  port:setResetValue(value)")
    emit("  port:setLevel(nowLevel)")
    emit("  port:setOffset(nowOffset)")
    emit("end")
  end
  local afterResets, afterWires = {}, {}

  for _, m in ipairs(modules) do
    local v, cls = names[m], plexa.classname(m)
    local inputs, inputKeys, declaredInputs = portKeys(m, false)
    local outputs, outputKeys, declaredOutputs = portKeys(m, true)
    emit("")
    local resets = {}
    for i, p in ipairs(inputs) do
      local reset = p:getResetValue()
      if refreshPlan[p] == "reset" then reset = refreshValue[p] end
      local declared = declaredInputs and declaredInputs[i]
      if declared == nil or differs(declared.reset, reset) or resetValueSet[p] then
        local k = inputKeys[i]
        local text = unitTexts[p] ~= nil and string.format("%q", unitTexts[p]) or number(reset)
        resets[#resets + 1] = (k:sub(1, 1) == '"' and key(k:sub(2, -2)) or "[" .. k .. "]") .. " = " .. text
      end
    end
    if unreached[m] then emit("-- The output does not reach this one: it is here for its draws from the shared random source.") end
    local declare = many and "" or "local "
    if #resets > 0 then emit("%s%s = module(%q, {%s})", declare, v, cls, table.concat(resets, ", "))
    else emit("%s%s = module(%q)", declare, v, cls) end
    if m:getMixRate() ~= common then emit("%s:setMixRate(%s)", v, number(m:getMixRate())) end
    local name = m:getName()
    if name ~= nil and name ~= "" then emit("%s:setName(%q)", v, name) end

    local settings, info = settingsOfClass(cls)
    for _, s in ipairs(settings) do
      if s.count ~= nil then
        -- A list as a list of numbers, up to its last entry that is not the default.
        local values, last = {}, 0
        for i = 1, s.count do
          values[i] = m[s.getter](m, i - 1)
          if s.default == nil or differs(values[i], s.default) then last = i end
        end
        if last > 0 then
          local items = {}
          for i = 1, last do items[i] = number(values[i]) end
          emit("for i, value in ipairs({%s}) do %s:%s(i - 1, value) end", table.concat(items, ", "), v, s.setter)
        end
      else
        local value = m[s.getter](m)
        if s.default == nil or differs(value, s.default) then emit("%s:%s(%s)", v, s.setter, number(value)) end
      end
    end
    if tickDurations[m] ~= nil then emit("%s:setTickDuration(%s)", v, number(tickDurations[m])) end
    -- A record no getter covers: classes whose notes do not call their settings complete.
    local covered = false
    for _, c in ipairs(info.ancestry) do covered = covered or (referenceOf(c) or {}).complete == true end
    if not covered then
      local stream = plexa.buffer()
      m:saveStream(stream)
      local bytes = stream:bytes()
      plexa.delete(stream)
      if bytes ~= "\0\0" then emit("%s:readStream(plexa.buffer(%q))", v, bytes) end
    end

    local function portSettings(ports, keys, declared, outputs)
      for i, p in ipairs(ports) do
        local access = string.format("plexa.%s(%s, %s)", outputs and "output" or "input", v, keys[i])
        local d = declared and declared[i]
        local calls = {}
        local channels = p:getNumChannels()
        if d == nil or channels ~= d.channels then calls[#calls + 1] = "setNumChannels(" .. channels .. ")" end
        if d == nil or p:getMode() ~= d.mode then calls[#calls + 1] = "setMode(" .. p:getMode() .. ")" end
        if not outputs then
          if d == nil or differs(p:getMinResetValue(), d.min) then calls[#calls + 1] = "setMinResetValue(" .. number(p:getMinResetValue()) .. ")" end
          if d == nil or differs(p:getMaxResetValue(), d.max) then calls[#calls + 1] = "setMaxResetValue(" .. number(p:getMaxResetValue()) .. ")" end
        end
        local plan = not outputs and refreshPlan[p] or nil
        for _, field in ipairs(outputs and kOutputDefaults or kInputDefaults) do
          local value = p["get" .. field[1]](p)
          if plan == "reset" and (field[1] == "Level" or field[1] == "Offset") then
            local before = field[1] == "Level" and refreshLevel[p] or refreshOffset[p]
            if differs(before, value) then afterResets[#afterResets + 1] = string.format("%s:set%s(%s)", access, field[1], number(value)) end
            value = before
          end
          if differs(value, field[2]) then calls[#calls + 1] = "set" .. field[1] .. "(" .. number(value) .. ")" end
        end
        if plan == "reset" and differs(refreshValue[p], p:getResetValue()) then
          afterResets[#afterResets + 1] = string.format("%s:setResetValue(%s)", access, number(p:getResetValue()))
        end
        local refreshLine = (plan == "early" or plan == "late") and string.format("refresh(%s, %s, %s, %s)", access,
          number(refreshLevel[p]), number(refreshOffset[p]), number(refreshValue[p])) or nil
        if plan == "late" then afterResets[#afterResets + 1] = refreshLine end
        if plan == "early" and differs(refreshValue[p], p:getResetValue()) then
          afterWires[#afterWires + 1] = string.format("%s:setResetValue(%s)", access, number(p:getResetValue()))
        end
        if #calls == 1 then emit("%s:%s", access, calls[1])
        elseif #calls > 1 then
          emit("do")
          emit("  local port = %s", access)
          for _, c in ipairs(calls) do emit("  port:%s", c) end
          emit("end")
        end
        if plan == "early" then emit("%s", refreshLine) end
      end
    end
    portSettings(inputs, inputKeys, declaredInputs, false)
    portSettings(outputs, outputKeys, declaredOutputs, true)
    if freqTables[m] ~= nil then emit("%s:setFreqTable(%s)", v, arrayText(freqTables[m])) end
  end

  -- Wires, oldest first into each input, so that every input lists them as the original does.
  local wires = {}
  for _, m in ipairs(modules) do
    local inputs, inputKeys = portKeys(m, false)
    for i, p in ipairs(inputs) do
      for k = p:getNumConnections() - 1, 0, -1 do
        local w = p:getConnectionById(k)
        local source = w:getModule()
        if source ~= nil and names[source] ~= nil then
          local _, outputKeys = portKeys(source, true)
          local index = w:getOutputId()
          local output = outputKeys[index + 1] or tostring(index)
          local args = {names[source], output, names[m], inputKeys[i]}
          if differs(w:getLevel(), 1) or differs(w:getOffset(), 0) then args[#args + 1] = number(w:getLevel()) end
          if differs(w:getOffset(), 0) then args[#args + 1] = number(w:getOffset()) end
          local extra = {}
          for _, field in ipairs(kWireDefaults) do
            local value = w["get" .. field[1]](w)
            if differs(value, field[2]) then extra[#extra + 1] = "set" .. field[1] .. "(" .. number(value) .. ")" end
          end
          if #extra == 0 then
            wires[#wires + 1] = string.format("wire(%s)", table.concat(args, ", "))
          else
            wires[#wires + 1] = "do"
            wires[#wires + 1] = string.format("  local w = wire(%s)", table.concat(args, ", "))
            for _, c in ipairs(extra) do wires[#wires + 1] = "  w:" .. c end
            wires[#wires + 1] = "end"
          end
        end
      end
    end
  end
  if #wires > 0 then
    emit("")
    emit("-- Wires: wire(source, output, target, input [, level [, offset]])")
    for _, line in ipairs(wires) do emit("%s", line) end
  end
  -- Reset values the original set once these inputs were wired (which refreshes nothing).
  if #afterWires > 0 then
    emit("")
    for _, line in ipairs(afterWires) do emit("%s", line) end
  end

  for _, m in ipairs(modules) do
    local array = attached[m]
    if array ~= nil then
      local file = (plexa._samplefiles or {})[array]
      if file ~= nil then
        local opts = file.target ~= nil and string.format(", {rate = %s}", number(file.target)) or ""
        local relative = relativeTo(path, file.path)
        if relative ~= nil then
          hereNeeded = true
          last[#last + 1] = string.format("%s:setSamples((plexa.loadsamples(%s .. %q%s)))", names[m], here, relative,
            opts)
        else
          last[#last + 1] = string.format("%s:setSamples((plexa.loadsamples(%q%s)))", names[m], file.path, opts)
        end
      else
        last[#last + 1] = string.format("%s:setSamples(%s)", names[m], arrayText(array))
      end
    end
  end
  for _, line in ipairs(afterResets) do last[#last + 1] = line end
  if #last > 0 then
    emit("")
    if hereNeeded then
      emit("-- The folder this script lives in: its samples are found from there, wherever it is run from.")
      emit("local %s = debug.getinfo(1, \"S\").source:match(\"^@(.*/)\") or \"./\"", here)
    end
    for _, line in ipairs(last) do emit("%s", line) end
  end
  emit("")
  emit("return %s", names[top])
  return table.concat(out, "\n") .. "\n"
end

function plexa.save(module, path)
  if not isModule(module) then raise("plexa.save: expected the module a patch ends in, got " .. describe(module)) end
  if type(path) ~= "string" or path == "" then raise("plexa.save: expected a file name, got " .. describe(path)) end
  local text = patchText(module, path)
  -- Written beside the file and renamed into place: a failed write leaves no half script.
  local temporary = path .. ".tmp"
  local file, why = io.open(temporary, "w")
  if file == nil then raise("plexa.save: cannot write " .. path .. ": " .. tostring(why)) end
  local ok, err = file:write(text)
  local closed, closeErr = file:close()
  if not ok or not closed then
    os.remove(temporary)
    raise("plexa.save: cannot write " .. path .. ": " .. tostring(err or closeErr))
  end
  local renamed, renameErr = os.rename(temporary, path)
  if not renamed then
    os.remove(temporary)
    raise("plexa.save: cannot write " .. path .. ": " .. tostring(renameErr))
  end
  return path
end
