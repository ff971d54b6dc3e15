-- The patch as a diagram: every module the output module reaches through its inputs, as a box
-- with its class and port names (an unwired input with the value it delivers), every wire as an
-- arrow from an output to an input, labelled with its level when that is not 1. A wire that
-- closes a loop (feedback: the module it comes from is still waiting for this one) is dashed and
-- coloured. The diagram is DOT text; plexa._drawgraph lays it out with graphviz.

local plexa = plexa
local raise = plexa._raise
local describe = plexa._describe

local function isOutput(v)
  return plexa.classname(v) ~= nil and plexa.isa(v, "SyModuleOutFloatArray")
end

-- Record labels treat these characters as structure.
local function escape(text)
  return (tostring(text):gsub("[{}|<>\"\\]", "\\%0"))
end

local function number(x)
  return string.format("%.4g", x)
end

local function portName(port, index)
  local name = port:getName()
  if name == nil or name == "" then return "#" .. index end
  return name
end

-- The modules upstream of `out` in the order a depth-first walk finishes them (sources first),
-- and the wires between them, each marked when it closes a loop. The walk keeps its own stack,
-- so a chain of any length is walked (Lua's own stack ends near 100,000 nested calls).
local function walk(out)
  local order, index, wires = {}, {}, {}
  local state = {}  -- nil: not seen; "open": on the current path; "done"
  local stack = {}  -- the path: {module, input, connection, wire waiting for its source to finish}
  local function open(module)
    state[module] = "open"
    stack[#stack + 1] = {module = module, input = 0}
  end
  open(out)
  while #stack > 0 do
    local at = stack[#stack]
    if at.waiting ~= nil then
      wires[#wires + 1] = at.waiting
      at.waiting = nil
    end
    local descended = false
    while not descended do
      if at.connection == nil then
        if at.input >= at.module:getNumInputs() then break end
        at.port = at.module:getInputById(at.input)
        -- Oldest wire first, so the diagram lists them in the order they were made.
        at.connection = at.port:getNumConnections() - 1
      end
      if at.connection < 0 then
        at.input, at.connection = at.input + 1, nil
      else
        local wire = at.port:getConnectionById(at.connection)
        at.connection = at.connection - 1
        local source = wire:getModule()
        if source ~= nil then
          local w = {from = source, output = wire:getOutputId(), to = at.module, input = at.input,
                     level = wire:getLevel(), feedback = state[source] == "open"}
          if state[source] == nil then
            at.waiting = w  -- listed once its source is done, as a recursive walk lists it
            open(source)
            descended = true
          else
            wires[#wires + 1] = w
          end
        end
      end
    end
    if not descended then
      state[at.module] = "done"
      order[#order + 1] = at.module
      index[at.module] = #order
      stack[#stack] = nil
    end
  end
  return order, index, wires
end
plexa._graphwalk = walk  -- for the tests, on graphs of stand-in modules

local function boxLabel(module)
  local inputs, outputs = {}, {}
  for i = 0, module:getNumInputs() - 1 do
    local input = module:getInputById(i)
    local text = portName(input, i)
    if input:getNumConnections() == 0 then
      text = text .. " = " .. number(input:getResetValue() * input:getLevel() + input:getOffset())
    end
    inputs[#inputs + 1] = string.format("<i%d> %s", i, escape(text))
  end
  for i = 0, module:getNumOutputs() - 1 do
    outputs[#outputs + 1] = string.format("<o%d> %s", i, escape(portName(module:getOutputById(i), i)))
  end
  local parts = {}
  if #inputs > 0 then parts[#parts + 1] = "{" .. table.concat(inputs, "|") .. "}" end
  parts[#parts + 1] = escape(plexa.classname(module))
  if #outputs > 0 then parts[#parts + 1] = "{" .. table.concat(outputs, "|") .. "}" end
  return "{" .. table.concat(parts, "|") .. "}"
end

-- plexa.graph(out [, title]): {dot = text, modules = n, wires = n, feedback = n}.
function plexa.graph(out, title)
  if not isOutput(out) then raise("plexa.graph: expected a SyModuleOutFloatArray, got " .. describe(out)) end
  local order, index, wires = walk(out)
  local feedback = 0
  for _, w in ipairs(wires) do
    if w.feedback then feedback = feedback + 1 end
  end
  local caption = escape(title or "patch")
  if feedback > 0 then caption = caption .. "\\n(dashed: a feedback wire)" end
  local lines = {
    "digraph patch {",
    "  rankdir=LR;",
    "  graph [fontname=\"DejaVu Sans\", fontsize=12, labelloc=t, label=\"" .. caption .. "\"];",
    "  node [shape=record, fontname=\"DejaVu Sans\", fontsize=10, style=filled, fillcolor=\"#f4f7fb\"];",
    "  edge [fontname=\"DejaVu Sans\", fontsize=10];",
  }
  for k, module in ipairs(order) do
    local extra = module == out and ", penwidth=2, fillcolor=\"#e2ebf7\"" or ""
    lines[#lines + 1] = string.format("  m%d [label=\"%s\"%s];", k, boxLabel(module), extra)
  end
  for _, w in ipairs(wires) do
    local attributes = {}
    if w.level ~= 1 then attributes[#attributes + 1] = "label=\"× " .. number(w.level) .. "\"" end
    if w.feedback then
      attributes[#attributes + 1] = "style=dashed, color=\"#c0392b\", fontcolor=\"#c0392b\", constraint=false"
    end
    -- A loop leaves and enters over the top of the boxes, clear of the wires running forward.
    local over = w.feedback and ":n" or ""
    lines[#lines + 1] = string.format("  m%d:o%d%s -> m%d:i%d%s%s;", index[w.from], w.output, over, index[w.to], w.input,
      over, #attributes > 0 and " [" .. table.concat(attributes, ", ") .. "]" or "")
  end
  lines[#lines + 1] = "}"
  return {dot = table.concat(lines, "\n") .. "\n", modules = #order, wires = #wires, feedback = feedback}
end

-- `plexa graph PATCH.lua -o FILE`: the patch returns its output module.
function plexa._graphcommand(patch, out, file)
  if not isOutput(out) then
    raise(string.format("%s must return its SyModuleOutFloatArray (it returned %s)", patch, describe(out)))
  end
  local g = plexa.graph(out, patch)
  plexa._drawgraph(g.dot, file)
  io.stderr:write(string.format("plexa: %d modules, %d wires (%d feedback) drawn to %s\n", g.modules, g.wires,
    g.feedback, file))
end
