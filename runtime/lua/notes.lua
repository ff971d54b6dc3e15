-- What the plugin says of its module classes, read from its class notes (plexa._classnotes): a
-- summary, for each port what it does, its unit, the named values of inputs that choose between
-- a few things (plexa.choices), tables to show beside it and the formula from its value to a
-- physical unit; the values a module's own settings have after init; the picture that shows it.
-- All of it lives beside the ports in the plugin's port tables; nothing here knows a class.

local plexa = plexa
local raise = plexa._raise

-- plexa._portreference[className]: the notes of each class that has some, as plexa._classnotes
-- answers them.
plexa._portreference = {}
for _, name in ipairs(plexa.classes()) do
  plexa._portreference[name] = plexa._classnotes(name)
end

-- plexa.choices.CLASS.port.name: the named values of an input (plexa.choices.SyModuleFltBiquadRBJ
-- .type.highpass is 1). A name that does not exist is an error, not nil.
local function strict(values, what)
  return setmetatable(values, {__index = function(_, key)
    local names = {}
    for k in pairs(values) do names[#names + 1] = k end
    table.sort(names)
    raise(string.format("%s has no %s (it has: %s)", what, plexa._quote(key), #names > 0 and table.concat(names, ", ") or "none"))
  end})
end

local choices = {}
for name, entry in pairs(plexa._portreference) do
  local ports = {}
  for _, p in ipairs(entry.inputs) do
    if p.choices then ports[p.name] = strict(p.choices, "plexa.choices." .. name .. "." .. p.name) end
  end
  if next(ports) then choices[name] = strict(ports, "plexa.choices." .. name) end
end
plexa.choices = strict(choices, "plexa.choices")

-- plexa.describe's page adds the notes to each port it lists: meaning, unit, choices, rows and
-- formula ({form, unit, a, b, c, points}; plexa._portunit evaluates it).
local function referenceOf(list, name)
  for _, p in ipairs(list) do
    if p.name == name then return p end
  end
  return nil
end

local function portLine(kind, p)
  local line = string.format("  %-6s %-10s %s", kind, "'" .. p.name .. "'", p.meaning)
  if p.unit then line = line .. " [" .. p.unit .. "]" end
  return line
end

function plexa._portpage(info)
  local entry = plexa._portreference[info.name]
  if entry == nil or info.inputs == nil then return info end
  info.summary = entry.summary
  for _, side in ipairs({"inputs", "outputs"}) do
    for _, p in ipairs(info[side]) do
      local r = referenceOf(entry[side], p.name)
      if r ~= nil then
        p.meaning = r.meaning
        p.unit = r.unit
        p.choices = r.choices
        p.rows = r.rows
        p.formula = r.formula
        p.outside = r.outside
      end
    end
  end
  local page = getmetatable(info).__tostring
  return setmetatable(info, {__tostring = function(self)
    local lines = {page(self)}
    local function add(text) lines[#lines + 1] = text .. "\n" end
    add("")
    add("What the ports do:")
    if self.summary then add("  " .. self.summary) end
    for _, side in ipairs({{"inputs", "input"}, {"outputs", "output"}}) do
      for _, p in ipairs(self[side[1]]) do
        if p.meaning then
          add(portLine(side[2], p))
          for _, row in ipairs(p.rows or {}) do add("             " .. row) end
          -- What the module does with a value outside the range the port table gives.
          if p.outside then add(string.format("             range %g .. %g; %s", p.min, p.max, p.outside)) end
          if p.choices then
            local names = {}
            for k, v in pairs(p.choices) do names[#names + 1] = {k, v} end
            table.sort(names, function(a, b) return a[2] < b[2] end)
            local t = {}
            for _, n in ipairs(names) do t[#t + 1] = n[1] .. " = " .. n[2] end
            add(string.format("             plexa.choices.%s.%s: %s", self.name, p.name, table.concat(t, ", ")))
          end
        end
      end
    end
    return table.concat(lines)
  end})
end
