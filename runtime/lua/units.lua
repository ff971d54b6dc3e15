-- Settings in units and the clamps they meet, for the host's helpers (plexa.module, ramps,
-- envelopes, plexa plot --set): "1000Hz", "2.5kHz", "250ms", "1.5s", "1/8", "-6dB", "C4" or a
-- named value become the port's number through the port's own notes (plexa._portvalue, the
-- same conversion the Python host calls), at the module's mix rate and the tempo; a value the
-- module will clamp or wrap is warned of once. The plugin's own methods take numbers only.

local plexa = plexa
local raise = plexa._raise

-- The number a setting stands for on the module's input `name`: a number as it is, a string
-- through the port's unit, named values and formula.
function plexa._portsetting(module, name, value, context)
  if type(value) ~= "string" then return value end
  local v, err = plexa._portvalue(plexa.classname(module), name, value, module:getMixRate(), plexa.tempo())
  if v == nil then raise(context .. ": " .. err) end
  return v
end

-- A length of time: a number of seconds, or "250ms", "1.5s", "1/8", "2 beats" at the tempo.
function plexa._secondsetting(value, context, what)
  if type(value) ~= "string" then return value end
  local s, err = plexa._seconds(value, plexa.tempo(), what)
  if s == nil then raise(context .. ": " .. err) end
  return s
end

-- A gain: a factor, or "-6dB".
function plexa._gainsetting(value, context, what)
  if type(value) ~= "string" then return value end
  local g, err = plexa._gain(value, what)
  if g == nil then raise(context .. ": " .. err) end
  return g
end

-- The settings a patch gave in units, per module: module -> {input name -> the text}, noted by
-- plexa.module so that plexa.save can write "1000Hz" again rather than the number it became.
-- Only the text is kept; plexa.save converts it again and writes it only where that still gives
-- the value the port holds. Keyed by handle and holding it, as plexa.save's own notes are; a
-- module the script deletes is forgotten here too.
local givenUnits = {}

function plexa._noteunits(module, name, text)
  local given = givenUnits[module]
  if given == nil then
    given = {}
    givenUnits[module] = given
  end
  given[name] = text
end

function plexa._givenunits(module) return givenUnits[module] end

local delete = plexa.delete
function plexa.delete(object, ...)
  delete(object, ...)
  givenUnits[object] = nil
end

local function shown(v) return string.format("%.6g", v) end

-- Warns once of a value the module clamps or wraps, naming the port, the value and what it
-- becomes; a value it takes as it is passes in silence.
function plexa._checkoutside(module, name, value)
  if type(value) ~= "number" then return end
  local cls = plexa.classname(module)
  local becomes, how, note = plexa._portoutside(cls, name, value, module:getMixRate())
  if becomes == nil then return end
  local verb = how == "replaces" and "replaces it with" or how .. " it to"
  plexa._warn(string.format("'%s' = %s on the %s: the module %s %s%s", name, shown(value), cls, verb, shown(becomes),
    note and " (" .. note .. ")" or ""))
end
