-- The block-mode render's warning of inputs that hear one value per block of a source that changes
-- within the block: there block mode plays other notes than the per-sample render (a saw's pitch
-- wired from a sequencer, a filter's trigger from an envelope), and nothing else says so.
--
-- An input is read once per block where its mode is BE (and nothing forces it sample-exact), or
-- where its class's block compute reads it once per block whatever its mode: the plugin says which
-- inputs in its class notes (plexa._blockreads), from what init declares. Its wire's source
-- changes within a block unless that can be shown not to:
-- - the source's output is block-rate itself (mode BE): one value per block already; or
-- - the source's class keeps nothing from frame to frame (memoryless in its notes: a mixer, a VCA,
--   a waveshaper) and every one of its inputs holds still: unconnected (a reset value changes only
--   by an event, and a render splits its blocks at every event), or wired without smoothing
--   (interpolation 1) from sources that hold still in turn. A loop of wires counts as changing.
-- Anything else (an oscillator, an envelope, a filter, a sequencer) changes.

local plexa = plexa

local kModeBE = 1

-- The class's block reads, asked of the plugin once per class: the inputs read once per block
-- (bits), and whether it is memoryless; nil for a class without notes.
local readsOf, memorylessOf = {}, {}
local function blockReads(module)
  local class = plexa.classname(module)
  if readsOf[class] == nil then
    local reads, memoryless = plexa._blockreads(class)
    readsOf[class], memorylessOf[class] = reads or false, memoryless or false
  end
  return readsOf[class] or nil, memorylessOf[class]
end

-- Whether output `id` of `module` holds still over a block. `holding` carries the verdicts known so
-- far and marks the modules being decided (a loop: changing).
--
-- The verdict a module's output has without going up its inputs, or nil when the module is
-- memoryless and undecided: then its inputs decide.
local function knownVerdict(module, id, holding)
  local out = module:getOutputById(id)
  if out ~= nil and out:getMode() == kModeBE then return true end
  local verdict = holding[module]
  if verdict ~= nil then return verdict == true end
  local _, memoryless = blockReads(module)
  if not memoryless then
    holding[module] = false
    return false
  end
  return nil
end

-- A memoryless module holds still while every input does: unconnected, or wired unsmoothed from
-- sources that hold still. The first changing one decides. The sources are decided on a stack of
-- integer-keyed arrays, not by nested calls, so a chain of any length is decided.
local function holdsStill(module, id, holding)
  local first = knownVerdict(module, id, holding)
  if first ~= nil then return first end
  local modules, inputs, wires = {}, {}, {}
  local top = 0
  local function decide(m)
    holding[m] = "deciding"
    top = top + 1
    modules[top], inputs[top], wires[top] = m, 0, 0
  end
  decide(module)
  local verdict = nil  -- of the source just decided
  while true do
    local m, i, k = modules[top], inputs[top], wires[top]
    local still, source = verdict ~= false, nil
    verdict = nil
    while still and source == nil and i < m:getNumInputs() do
      local input = m:getInputById(i)
      local n = input:getNumConnections()
      if k == 0 and n > 0 and input:getInterpol() < 1 then
        still = false
      elseif k < n then
        local wire = input:getConnectionById(k)
        k = k + 1
        local from = wire:getModule()
        if from ~= nil then
          local known = knownVerdict(from, wire:getOutputId(), holding)
          if known == false then still = false elseif known == nil then source = from end
        end
      else
        i, k = i + 1, 0
      end
    end
    if source ~= nil then
      inputs[top], wires[top] = i, k
      decide(source)
    else
      holding[m] = still
      modules[top] = false
      top = top - 1
      if top == 0 then return still end
      verdict = still
    end
  end
end

-- What to say of each input of the patch that is read once per block from a changing source.
local function readOnceFromChanging(out)
  local lines, holding = {}, {}
  plexa._eachwire(out, false, nil, function(module, i, input, wire, source)
    if source == nil then return end
    local reads = blockReads(module)
    local forced = module:getEnableForceSampleExactMode() ~= 0
    local byMode = input:getMode() == kModeBE and input:getEnableForceSampleExactMode() == 0
    -- A module forced sample-exact is computed frame by frame: its class's block compute is not.
    local byClass = not forced and reads ~= nil and (i >= 64 or (reads >> i) & 1 ~= 0)
    if (byMode or byClass) and not holdsStill(source, wire:getOutputId(), holding) then
      local from = source:getOutputById(wire:getOutputId())
      local name = module:getName()
      local what = string.format("the input '%s' of the %s%s, wired from the output '%s' of a %s that "
        .. "changes within a block,", input:getName() or ("#" .. i), plexa.classname(module),
        (name and name ~= "") and (" '" .. name .. "'") or "", from and from:getName() or "",
        plexa.classname(source))
      local fix
      if byClass then
        fix = string.format("the %s's block compute reads it so whatever its mode: set its mode to SE and "
          .. "the module's setEnableForceSampleExactMode(1) for every frame", plexa.classname(module))
      else
        fix = "set its mode to SE for every frame (setMode(0))"
      end
      lines[#lines + 1] = what .. " is read once per block: " .. fix
    end
  end)
  return lines
end

local before = plexa._beforerender
function plexa._beforerender(out)
  if before then before(out) end
  if out:getEnableBlockMode() == 0 then return end
  plexa._warnonce(readOnceFromChanging(out))
end
