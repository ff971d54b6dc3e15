-- Channels follow the signal. The host's patch helpers (plexa.connect, plexa.chain, plexa.module,
-- inst:into) give an input as many channels as the output wired into it, and a module's outputs
-- as many as its widest input where the class carries every channel through alike, so a stereo
-- signal stays stereo down a chain. Which ports carry channels alike each class says beside its
-- ports (their channel groups, published with its port notes). The plugin's own methods keep their
-- one-channel default; a stereo output that reaches a one-channel input all the same is warned of
-- as a render starts.

local plexa = plexa

-- The groups of each class as port indices ({inputs = {i, ...}, outputs = {o, ...}}), from the
-- channel group of each of its ports (plexa._channelgroups, in index order).
local classGroups = {}
local function groupsOf(module)
  local cls = plexa.classname(module)
  local groups = classGroups[cls]
  if groups == nil then
    local numbers = plexa._channelgroups(cls)
    local byNumber, order = {}, {}
    for _, side in ipairs({"inputs", "outputs"}) do
      for i, g in ipairs(numbers and numbers[side] or {}) do
        if g ~= 0 then
          if byNumber[g] == nil then
            byNumber[g] = {inputs = {}, outputs = {}}
            order[#order + 1] = g
          end
          table.insert(byNumber[g][side], i - 1)
        end
      end
    end
    table.sort(order)
    groups = {}
    for _, g in ipairs(order) do groups[#groups + 1] = byNumber[g] end
    classGroups[cls] = groups
  end
  return groups
end

-- The wires the helpers made, by source module: {module = target, input = index, output = index}.
-- A module's outputs may widen after its consumers were wired; these are the inputs that follow.
local fed = {}

local function stillWired(c, source)
  local ok, wired = pcall(function()
    local input = c.module:getInputById(c.input)
    for k = 0, input:getNumConnections() - 1 do
      local wire = input:getConnectionById(k)
      if wire:getModule() == source and wire:getOutputId() == c.output then return true end
    end
    return false
  end)
  return ok and wired
end

local widen

-- The module's group outputs take the widest of their group's inputs, and so do the inputs (a
-- mono input feeds both channels of a stereo step, as its source's one channel).
local function settle(module)
  for _, g in ipairs(groupsOf(module)) do
    local widest = 0
    for _, i in ipairs(g.inputs) do widest = math.max(widest, module:getInputById(i):getNumChannels()) end
    for _, i in ipairs(g.inputs) do
      local input = module:getInputById(i)
      local have = input:getNumChannels()
      if have ~= 0 and have < widest then input:setNumChannels(widest) end
    end
    for _, o in ipairs(g.outputs) do
      local out = module:getOutputById(o)
      local have = out:getNumChannels()
      if have ~= 0 and have < widest then
        out:setNumChannels(widest)
        for _, c in ipairs(fed[module] or {}) do
          if c.output == o and stillWired(c, module) then widen(c.module, c.input, widest) end
        end
      end
    end
  end
end

-- Gives input `index` of the module at least n channels (one the script left at 0 stays so: it
-- asked for silence), and lets the module's outputs follow. Channels only ever grow, so a loop
-- in the patch ends.
function widen(module, index, n)
  local input = module:getInputById(index)
  if input == nil then return end
  local have = input:getNumChannels()
  if have == 0 or have >= n then return end
  input:setNumChannels(n)
  settle(module)
end

local function inputIndex(module, input)
  for i = 0, math.maxinteger do
    local p = module:getInputById(i)
    if p == nil then return nil end
    if p == input then return i end
  end
end

-- After a helper wired output `outputId` of `source` into `input`: the input carries what the
-- output carries, and the input's module follows.
function plexa._followchannels(source, outputId, input)
  local target = input:getModule()
  local index = inputIndex(target, input)
  local out = source:getOutputById(outputId)
  if index == nil or out == nil then return end
  local list = fed[source]
  if list == nil then
    list = {}
    fed[source] = list
  end
  list[#list + 1] = {module = target, input = index, output = outputId}
  widen(target, index, out:getNumChannels())
end

-- --- the warning ----------------------------------------------------------------------------------

-- Every input whose channels matter to its module (a group's), wired from a stereo output while it
-- carries one channel: the right side is lost there. Named once per render.
local function foldsToMono(out)
  local lines = {}
  -- Block evaluation hears the mean of the two sides there, per-sample evaluation the left one.
  local fold = out:getEnableBlockMode() ~= 0 and "hears only the mean of its two channels"
    or "keeps only the left channel"
  -- The inputs whose channels matter to the module: those of its groups.
  local function matters(module)
    local inputs = {}
    for _, g in ipairs(groupsOf(module)) do
      for _, i in ipairs(g.inputs) do inputs[i] = true end
    end
    return inputs
  end
  plexa._eachwire(out, true, matters, function(module, i, input, wire, source, inputs)
    if source == nil then return end
    local from = source:getOutputById(wire:getOutputId())
    if inputs[i] and input:getNumChannels() == 1 and from ~= nil and from:getNumChannels() == 2 then
      lines[#lines + 1] = string.format("the %s's input '%s' is wired from the stereo output '%s' of a %s and "
        .. "%s; give the input 2 channels (setNumChannels(2), or wire it with plexa.connect)",
        plexa.classname(module), input:getName() or "#" .. i, from:getName() or "", plexa.classname(source), fold)
    end
  end)
  return lines
end

local before = plexa._beforerender
function plexa._beforerender(out)
  if before then before(out) end
  plexa._warnonce(foldsToMono(out))
end
