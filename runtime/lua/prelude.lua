-- The prelude of the plexa binding: conveniences and clearer errors written in Lua. Unlike the
-- C++ binding, which learns every class from the plugin's meta-data, this file may name the
-- plugin's classes and methods. Errors go through plexa._raise, which reports the position of
-- the script line that led here, not a line of this file.

local plexa = plexa
local raise = plexa._raise

local known = {}
for _, name in ipairs(plexa.classes()) do known[name] = true end

-- "nil", "1.5", "the string \"x\"", "a SyInput"
local function describe(v)
  local cls = plexa.classname(v)
  if cls then return "a " .. cls end
  if type(v) == "string" then return string.format("the string %q", v) end
  if type(v) == "number" or type(v) == "boolean" or v == nil then return tostring(v) end
  return "a " .. type(v)
end
plexa._describe = describe

local function isModule(v)
  return known.SyModule and plexa.classname(v) ~= nil and plexa.isa(v, "SyModule")
end

-- --- mix rate -----------------------------------------------------------------------------------

local mixRate = nil

-- plexa.mixrate(hz): every module plexa.new creates from now on gets this rate (setMixRate).
function plexa.mixrate(hz)
  if type(hz) ~= "number" or hz ~= hz then
    raise("plexa.mixrate: expected a rate in Hz, got " .. describe(hz))
  end
  mixRate = hz
end

local rawNew = plexa.new
function plexa.new(className)
  local object = rawNew(className)
  if mixRate ~= nil and isModule(object) then object:setMixRate(mixRate) end
  return object
end

-- --- ports ----------------------------------------------------------------------------------------

-- "0 'smp', 1 'aux'" for a module's inputs or outputs.
local function portList(module, outputs)
  local count = outputs and module:getNumOutputs() or module:getNumInputs()
  local names = {}
  for i = 0, count - 1 do
    local port
    if outputs then port = module:getOutputById(i) else port = module:getInputById(i) end
    names[#names + 1] = string.format("%d '%s'", i, port:getName() or "")
  end
  return table.concat(names, ", ")
end

local function notInitialised(module)
  return module:getNumInputs() == 0 and module:getNumOutputs() == 0
end

-- Why SyInput.connect refused a wire (it answers nil and says nothing).
local function whyRefused(source, outputId)
  if source == nil then return "the source module is nil" end
  if not isModule(source) then return "the source is " .. describe(source) .. ", not a module" end
  local cls = plexa.classname(source)
  if notInitialised(source) then
    return "the " .. cls .. " has no ports yet: call its init() before wiring it"
  end
  local count = source:getNumOutputs()
  if count == 0 then return "the " .. cls .. " has no outputs" end
  return string.format("the %s has no output %s (its outputs: %s)", cls, tostring(outputId), portList(source, true))
end

if known.SyInput then
  plexa._hook("SyInput", "connect", function(connect)
    return function(input, ...)
      local wire = connect(input, ...)
      if wire == nil then raise("SyInput.connect refused: " .. whyRefused(...)) end
      return wire
    end
  end)
end

local function checkModule(v, context)
  if not isModule(v) then raise(context .. ": expected a module, got " .. describe(v)) end
end

-- A port by name or index, or a clear error.
local function port(module, which, outputs, context)
  checkModule(module, context)
  local kind = outputs and "output" or "input"
  local found
  if type(which) == "string" then
    if outputs then found = module:getOutputByName(which) else found = module:getInputByName(which) end
  elseif math.type(which) == "integer" then
    if outputs then found = module:getOutputById(which) else found = module:getInputById(which) end
  else
    raise(context .. ": expected an " .. kind .. " name or index, got " .. describe(which))
  end
  if found == nil then
    local cls = plexa.classname(module)
    if notInitialised(module) then
      raise(string.format("%s: the %s has no ports yet: call its init() first", context, cls))
    end
    local list = portList(module, outputs)
    raise(string.format("%s: the %s has no %s %s (its %ss: %s)", context, cls, kind,
      type(which) == "string" and string.format("'%s'", which) or tostring(which), kind,
      list ~= "" and list or "none"))
  end
  return found
end

-- plexa.input(module, "name" | index), plexa.output(module, "name" | index)
function plexa.input(module, which) return port(module, which, false, "plexa.input") end
function plexa.output(module, which) return port(module, which, true, "plexa.output") end

-- plexa.connect(source, output, target, input [, level]): wires an output of one module, by name
-- or index, into an input of another; answers the wire.
function plexa.connect(source, output, target, input, level)
  local out = port(source, output, true, "plexa.connect")
  local into = port(target, input, false, "plexa.connect")
  local index = type(output) == "string" and source:getOutputIdByName(output) or output
  local wire = into:connect(source, index)
  if level ~= nil then wire:setLevel(level) end
  return wire, out
end
