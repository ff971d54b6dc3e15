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
  if type(v) == "string" then
    -- A long string only by its start: an error never echoes megabytes.
    if #v > 64 then return string.format("the string %q... (%d bytes)", v:sub(1, 48), #v) end
    return string.format("the string %q", v)
  end
  if type(v) == "number" or type(v) == "boolean" or v == nil then return tostring(v) end
  return "a " .. type(v)
end
plexa._describe = describe

-- "'name'", a long one only by its start, for the names messages echo.
local function quote(name)
  name = tostring(name)
  if #name > 64 then return string.format("'%s...' (a name of %d characters)", name:sub(1, 48), #name) end
  return "'" .. name .. "'"
end
plexa._quote = quote

local function isModule(v)
  return known.SyModule and plexa.classname(v) ~= nil and plexa.isa(v, "SyModule")
end

-- --- what the plugin keeps -----------------------------------------------------------------------

-- The plugin keeps raw pointers to some objects a script hands it (a wire's user-interface
-- object, a sample player's generator, frequency tables, sample frames); the binding keeps those
-- alive while it may hold them (see plexa.delete). These methods use their object arguments only
-- during the call (names, streams, the render's float array), or keep them only where the plugin
-- lets go by itself (a wire's source: deleting the module leaves the wire without one).
do
  local onlyDuringTheCall = {
    setName = true, saveStream = true, readStream = true, getInputByName = true,
    getInputIdByName = true, getOutputByName = true, getOutputIdByName = true, operator = true,
  }
  local ofClass = {
    connect = "SyInput", disconnect = "SyInput", replaceSource = "SyConnection",
    calcStereoFloatArray = "SyModuleOutFloatArray",
  }
  for _, cls in ipairs(plexa.classes()) do
    for name, owner in pairs(plexa._methodowners(cls)) do
      if onlyDuringTheCall[name] or ofClass[name] == owner then plexa._nokeep(owner, name) end
    end
  end
end

-- --- mix rate -----------------------------------------------------------------------------------

local mixRate = nil
-- The rate `plexa play --mixrate` imposes, and why, or nil: plexa.mixrate then keeps it.
local imposedRate, imposedBy = nil, nil

-- plexa.mixrate(hz): every module plexa.new creates from now on gets this rate (setMixRate).
function plexa.mixrate(hz)
  if type(hz) ~= "number" or hz ~= hz then
    raise("plexa.mixrate: expected a rate in Hz, got " .. describe(hz))
  end
  if imposedRate ~= nil then
    if hz ~= imposedRate then
      plexa._message(string.format("plexa: the patch's plexa.mixrate(%g) is overridden: %s\n", hz, imposedBy))
      imposedBy = nil
    end
    return
  end
  mixRate = hz
end

-- For a play, before the patch is built: the rate its modules get unless it sets its own; with
-- `why` (what to say of a plexa.mixrate it overrides), the rate whatever it sets.
function plexa._playrate(hz, why)
  mixRate = hz
  if why ~= nil then imposedRate, imposedBy = hz, why end
end

-- The rate plexa.mixrate set, or nil.
function plexa._mixrate() return mixRate end

local rawNew = plexa.new
function plexa.new(className)
  local object = rawNew(className)
  if mixRate ~= nil and isModule(object) then object:setMixRate(mixRate) end
  return object
end

-- --- the render state ---------------------------------------------------------------------------

-- plexa.seed(n): the shared random source's state becomes n (a whole number from 0 to 2^32 - 1;
-- without it 1, a freshly loaded plugin's) and the render tick starts over, so that a patch built
-- after it renders the same bits every time, and with 1 the bits of a fresh `plexa render`.
-- Build the patch after the seed: modules keep their own state, and some (the noise module's
-- generators) keep it through a reset.
function plexa.seed(n)
  if n == nil then n = 1 end
  if type(n) ~= "number" or n ~= n or n ~= math.floor(n) or n < 0 or n > 0xFFFFFFFF then
    raise("plexa.seed: expected a whole number from 0 to 4294967295, got " .. describe(n))
  end
  if not known.SyRenderState then raise("plexa.seed: this plugin has no SyRenderState: it cannot set its random source") end
  n = math.tointeger(n)
  local state = rawNew("SyRenderState")
  state:setRandomState(n >= 0x80000000 and n - 0x100000000 or n)
  state:setRenderTick(1)
  plexa.delete(state)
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
  return string.format("the %s has no output %s (its outputs: %s)", cls, describe(outputId), portList(source, true))
end

local function checkModule(v, context)
  -- A deleted module is named as such, by the function the script called.
  if known.SyModule and plexa.classname(v) ~= nil and not pcall(plexa.isa, v, "SyModule") then
    raise(string.format("%s: the %s has been deleted", context, plexa.classname(v)))
  end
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
      type(which) == "string" and quote(which) or tostring(which), kind,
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
  if wire == nil then raise("plexa.connect refused: " .. whyRefused(source, index)) end
  plexa._followchannels(source, index, into)
  if level ~= nil then wire:setLevel(level) end
  return wire, out
end

-- --- rendering ------------------------------------------------------------------------------------

-- Chunks are whole multiples of the output module's 4096-frame blocks, so a block-mode render cut
-- into chunks is evaluated in exactly the blocks one long call would use. One float array serves
-- every chunk: memory stays bounded however long the render.
local kChunkFrames = 4 * 4096

local function isOutput(v)
  return known.SyModuleOutFloatArray and plexa.classname(v) ~= nil and plexa.isa(v, "SyModuleOutFloatArray")
end

-- The ranges the plexa command holds its options to too (the runtime's table of limits).
local kLimits = plexa._limits
-- The largest sample rate a file's header holds.
local kMaxRate = kLimits.filerate[2]

-- More than this many seconds of audio only with --force (opts.force): a mistyped length, or an
-- event or a MIDI note far later than meant, would otherwise run for days and fill the disk.
local kLongestUnforced = 24 * 3600

local function checkLength(frames, mix, length, force)
  local seconds = frames / mix
  if seconds <= kLongestUnforced or force then return end
  local days, hours = seconds // 86400, (seconds % 86400) / 3600
  local span = days >= 1 and string.format("%d day%s %.1f hours", days, days == 1 and "" or "s", hours)
    or string.format("%.1f hours", hours)
  raise(string.format("plexa.render: %s: %.0f frames at %g Hz are %s of audio (%.1f GB as float stereo), more "
    .. "than 24 hours; add --force (opts.force = true) to render that much", length, frames, mix, span, frames * 8 / 1e9))
end

-- plexa.render(out, opts) renders a SyModuleOutFloatArray into opts.file (a path, "-" for raw
-- float32 on standard output, "null" for nowhere) and answers {frames, rate, peak = {l, r},
-- rms = {l, r}}. opts.seconds (default 10) or opts.frames; opts.block (sets the block mode;
-- absent: as the script left it); opts.blocksize (block mode in blocks of that many frames,
-- 1 ... 4096); opts.threads (render threads for block mode, 1 ... 64: the same bits as on one;
-- the count stays the plugin's for later renders); opts.plain (true: this render by the plain
-- evaluation, every fast path off: the reference whose bits every render must have; slow);
-- opts.format ("float", "pcm16", "pcm24"); opts.rate (the file's sample rate only;
-- default the module's mix rate). With events scheduled (time.lua), the default length runs to
-- the last of them plus plexa.tail(), and blocks also end at the events' frames. opts.plot (a
-- .png or .svg): the picture of the whole render, built while it renders; its layout comes back
-- as the answer's plot; opts.title is its title line.
function plexa.render(out, opts)
  if not isOutput(out) then raise("plexa.render: expected a SyModuleOutFloatArray, got " .. describe(out)) end
  if out:getNumInputs() == 0 then raise("plexa.render: the SyModuleOutFloatArray has no input yet: call its init() first") end
  if opts == nil then opts = {} end
  if type(opts) ~= "table" then raise("plexa.render: the options must be a table, got " .. describe(opts)) end
  local file = opts.file
  if type(file) ~= "string" or file == "" then
    raise("plexa.render: opts.file must name the output (a path, \"-\" or \"null\"), got " .. describe(file))
  end
  if opts.plot ~= nil and (type(opts.plot) ~= "string" or opts.plot == "") then
    raise("plexa.render: opts.plot must name a picture file (.png or .svg), got " .. describe(opts.plot))
  end
  if opts.format ~= nil and type(opts.format) ~= "string" then
    raise("plexa.render: opts.format is \"float\", \"pcm16\" or \"pcm24\", got " .. describe(opts.format))
  end

  local mix = out:getMixRate()
  local frames, length  -- length: what asked for that many frames, as the messages name it
  local scheduled = plexa._scheduledframes(mix)  -- with events: up to the last one plus the tail
  if opts.frames ~= nil and opts.seconds ~= nil then raise("plexa.render: give opts.seconds or opts.frames, not both") end
  if opts.frames == nil and opts.seconds == nil and scheduled ~= nil then
    frames = scheduled
    length = string.format("%.6g s (to the last event and the %.6g s tail)", scheduled / mix, plexa.tail())
  elseif opts.frames ~= nil then
    if math.type(opts.frames) ~= "integer" and not (type(opts.frames) == "number" and opts.frames == math.floor(opts.frames)) or opts.frames < 0 then
      raise("plexa.render: opts.frames must be a whole number of frames (0 or more), got " .. describe(opts.frames))
    end
    frames = opts.frames
    length = string.format(math.type(frames) == "integer" and "%d frames" or "%.6g frames", frames)
  else
    local seconds = opts.seconds == nil and 10 or opts.seconds
    if type(seconds) ~= "number" or seconds ~= seconds or seconds < 0 or seconds == math.huge then
      raise("plexa.render: opts.seconds must be a number of seconds (0 or more), got " .. describe(seconds))
    end
    frames = math.floor(seconds * mix + 0.5)
    length = string.format("%.6g s", seconds)
  end
  if frames > 2^40 then raise("plexa.render: " .. length .. " is far too long to render") end
  frames = math.tointeger(frames)
  -- A play's own sink goes to the device for as long as it lasts; every other length, however it
  -- was decided, is held to a day unless forced.
  if opts.sink == nil then checkLength(frames, mix, length, opts.force) end

  local rate = opts.rate == nil and math.floor(mix + 0.5) or opts.rate
  -- The file's header holds the rate in 32 bits.
  if math.type(rate) ~= "integer" and not (type(rate) == "number" and rate == math.floor(rate)) or rate < 1
      or rate > kMaxRate then
    raise(string.format("plexa.render: opts.rate must be a whole sample rate in Hz from 1 to %d, got %s", kMaxRate,
      describe(rate)))
  end
  rate = math.tointeger(rate)

  if opts.block ~= nil then
    local on = opts.block
    if type(on) == "number" then on = on ~= 0 end
    out:setEnableBlockMode(on and 1 or 0)
  end
  -- Each call of calcStereoFloatArray on an array of up to 4096 frames is one block.
  local blocksize = opts.blocksize
  if blocksize ~= nil then
    if math.type(blocksize) ~= "integer" and not (type(blocksize) == "number" and blocksize == math.floor(blocksize))
        or blocksize < kLimits.blocksize[1] or blocksize > kLimits.blocksize[2] then
      raise(string.format("plexa.render: opts.blocksize must be a whole number of frames from %d to %d, got %s",
        kLimits.blocksize[1], kLimits.blocksize[2], describe(blocksize)))
    end
    if opts.block == false or opts.block == 0 then raise("plexa.render: opts.blocksize renders in block mode, but opts.block is off") end
    blocksize = math.tointeger(blocksize)
    out:setEnableBlockMode(1)
  end
  if opts.threads ~= nil then
    local n = opts.threads
    if math.type(n) ~= "integer" and not (type(n) == "number" and n == math.floor(n)) or n < kLimits.threads[1]
        or n > kLimits.threads[2] then
      raise(string.format("plexa.render: opts.threads must be a whole number of threads from %d to %d, got %s",
        kLimits.threads[1], kLimits.threads[2], describe(n)))
    end
    if not known.SyRenderThreads then raise("plexa.render: this plugin has no SyRenderThreads: it renders on one thread") end
    local threads = rawNew("SyRenderThreads")
    threads:setNumThreads(math.tointeger(n))
    plexa.delete(threads)
    if n > 1 and out:getEnableBlockMode() == 0 then
      plexa._warn("more than one render thread helps block-mode renders only (--block, opts.block); this one renders per sample, on one")
    end
  end
  if opts.plain == nil then return plexa._renderframes(out, opts, file, rate, frames, mix, blocksize) end
  -- The plain evaluation for this render only: the switch goes back to what it was after it,
  -- also where the render fails.
  if type(opts.plain) ~= "boolean" then
    raise("plexa.render: opts.plain is true (the plain evaluation) or false, got " .. describe(opts.plain))
  end
  if not known.SyPlainEvaluation then raise("plexa.render: this plugin has no SyPlainEvaluation: it has no plain evaluation") end
  local plain = rawNew("SyPlainEvaluation")
  local before = plain:getEnabled()
  plain:setEnabled(opts.plain and 1 or 0)
  local ok, stats = pcall(plexa._renderframes, out, opts, file, rate, frames, mix, blocksize)
  plain:setEnabled(before)
  plexa.delete(plain)
  if not ok then error(stats, 0) end
  return stats
end

function plexa._renderframes(out, opts, file, rate, frames, mix, blocksize)
  if plexa._beforerender then plexa._beforerender(out) end

  -- opts.sink: a sink of the host's own (plexa play's live output), in chunks of opts.chunk.
  local sink = opts.sink or plexa._sink(file, opts.format, rate, frames, mix, opts.plot, tostring(opts.title or file))
  local chunk = math.min(blocksize or opts.chunk or kChunkFrames, frames)
  local buffer = plexa.floatarray(2 * chunk)
  if not plexa._renderevents(out, sink, buffer, chunk, frames) then
    local done = 0
    while done < frames do
      local n = math.min(chunk, frames - done)
      if n < chunk then plexa._resize(buffer, 2 * n) end
      out:calcStereoFloatArray(buffer)
      sink:write(buffer, n)
      done = done + n
    end
  end
  local stats = sink:close()
  plexa.delete(buffer)
  if plexa._afterrender then plexa._afterrender(out, stats, file, opts.format) end
  stats.rate = rate
  stats.file = file
  return stats
end

local function decibels(x)
  if x <= 0 then return "-inf" end
  return string.format("%.1f", 20 * math.log(x, 10))
end

-- `plexa render PATCH.lua`: the patch returns its output module.
function plexa._rendercommand(patch, out, opts)
  opts.title = patch
  if not isOutput(out) then
    raise(string.format("%s must return its SyModuleOutFloatArray (it returned %s)", patch, describe(out)))
  end
  if opts.midi ~= nil then plexa._schedulemidi(opts.midi) end
  if opts.save ~= nil then plexa.save(out, opts.save) end
  local s = plexa.render(out, opts)
  local where = s.file == "-" and "standard output" or s.file == "null" and "nowhere (null)" or s.file
  local lines = {string.format("plexa: rendered %d frames (%.3f s at %g Hz) to %s\n", s.frames,
    s.frames / out:getMixRate(), out:getMixRate(), where)}
  for ch, name in ipairs({"left ", "right"}) do
    lines[#lines + 1] = string.format("  %s  peak %.6f (%s dBFS)  rms %.6f (%s dBFS)\n", name, s.peak[ch],
      decibels(s.peak[ch]), s.rms[ch], decibels(s.rms[ch]))
  end
  if opts.plot then lines[#lines + 1] = string.format("  picture: %s\n", opts.plot) end
  plexa._message(table.concat(lines))
end

-- --- describing classes --------------------------------------------------------------------------

local function modeName(mode)
  if plexa.const.SYPORT_MODE_SE ~= nil and mode == plexa.const.SYPORT_MODE_SE then return "SE" end
  if mode == 1 then return "BE" end
  return tostring(mode)
end

-- The ports a module of the class declares in init, from a temporary instance (whose init may
-- draw from the shared random source, as the noise module's does).
local function portsOf(className)
  if not known.SyModule then return nil end
  local probe = rawNew(className)
  if not plexa.isa(probe, "SyModule") then
    plexa.delete(probe)
    return nil
  end
  probe:init()
  local ports = {inputs = {}, outputs = {}}
  -- Every declared port, also those a module does not count as active (the I/O module's).
  for i = 0, math.maxinteger do
    local p = probe:getInputById(i)
    if p == nil then break end
    ports.inputs[#ports.inputs + 1] = {
      name = p:getName() or "", mode = p:getMode(), min = p:getMinResetValue(), max = p:getMaxResetValue(),
      reset = p:getResetValue(), channels = p:getNumChannels(),
    }
  end
  for i = 0, math.maxinteger do
    local p = probe:getOutputById(i)
    if p == nil then break end
    ports.outputs[#ports.outputs + 1] = {name = p:getName() or "", mode = p:getMode(), channels = p:getNumChannels()}
  end
  plexa.delete(probe)
  return ports
end

local function signature(m)
  return string.format("%s(%s) -> %s", m.name, table.concat(m.params, ", "), m.result)
end

local function pageOf(info)
  local lines = {}
  local function add(...) lines[#lines + 1] = string.format(...) end
  add("%s", info.name)
  add("  is a: %s", table.concat(info.ancestry, " > ") .. " > KRO_Object")
  add("")
  add("Methods (own and inherited; types: int, float, object, value = any type):")
  for _, m in ipairs(info.methods) do
    add("  %-44s %s", signature(m), m.owner == info.name and "" or "from " .. m.owner)
  end
  add("")
  if #info.constants == 0 then
    add("Constants: none")
  else
    add("Constants (plexa.const.NAME):")
    for _, c in ipairs(info.constants) do add("  %-34s = %s", c.name, tostring(c.value)) end
  end
  if info.inputs ~= nil then
    add("")
    add("Ports after init (SE: one value per frame, BE: one value per block):")
    if #info.inputs == 0 and #info.outputs == 0 then add("  none") end
    for i, p in ipairs(info.inputs) do
      add("  input  %d %-10s %s  range %g .. %g  reset %g  channels %d", i - 1, "'" .. p.name .. "'", modeName(p.mode),
        p.min, p.max, p.reset, p.channels)
    end
    for i, p in ipairs(info.outputs) do
      add("  output %d %-10s %s  channels %d", i - 1, "'" .. p.name .. "'", modeName(p.mode), p.channels)
    end
  end
  return table.concat(lines, "\n") .. "\n"
end

local pageMeta = {__tostring = pageOf}

-- plexa.describe(className): {name, base, ancestry, methods = {{name, params, result, owner}},
-- constants = {{name, value, owner}}, inputs, outputs}; tostring() of it is the reference page.
function plexa.describe(className)
  local info = plexa._classinfo(className)
  local ports = portsOf(className)
  if ports ~= nil then
    info.inputs = ports.inputs
    info.outputs = ports.outputs
  end
  -- The port reference (ports.lua) adds what each port does.
  return plexa._portpage(setmetatable(info, pageMeta))
end

function plexa._describecommand(className)
  io.write(tostring(plexa.describe(className)))
end

function plexa._classescommand()
  for _, name in ipairs(plexa.classes()) do
    local info = plexa._classinfo(name)
    io.write(string.format("%-34s base %s\n", name, info.base or "KRO_Object"))
  end
end

-- plexa._warnonce(lines): writes each distinct line of a render-start check once, as a warning.
function plexa._warnonce(lines)
  local said = {}
  for _, line in ipairs(lines) do
    if not said[line] then
      said[line] = true
      plexa._message("plexa: warning: " .. line .. "\n")
    end
  end
end

-- plexa._eachwire(out, descending, enter, visit): walks the modules upstream of `out` depth first,
-- each once, as a recursive walk would: enter(module) as a module is reached (what it returns is
-- handed back with each of its wires), then for each input in index order and each of its wires
-- (last first when `descending`) visit(module, index, input, wire, source, entered), going up to
-- the wire's source before the module's next wire when the source is new. The walk keeps its own
-- stack, so a chain of any length is walked (Lua's own stack ends near 100,000 nested calls); the
-- stack is integer-keyed arrays, so a walk allocates the same whatever it walks each time.
function plexa._eachwire(out, descending, enter, visit)
  local seen = {}
  local modules, states, counts, indices, ports, wires, ends = {}, {}, {}, {}, {}, {}, {}
  local top = 0
  local function reach(m)
    seen[m] = true
    top = top + 1
    -- No input open yet: the next step opens input 0.
    modules[top], counts[top], indices[top], wires[top], ends[top] = m, m:getNumInputs(), -1, 0, 0
    states[top] = enter ~= nil and enter(m) or false
  end
  if out ~= nil then reach(out) end
  while top > 0 do
    local k = wires[top]
    if k == ends[top] then
      local i = indices[top] + 1
      if i >= counts[top] then
        modules[top], ports[top] = false, false
        top = top - 1
      else
        local input = modules[top]:getInputById(i)
        local n = input:getNumConnections()
        indices[top], ports[top] = i, input
        if descending then wires[top], ends[top] = n - 1, -1 else wires[top], ends[top] = 0, n end
      end
    else
      wires[top] = descending and k - 1 or k + 1
      local module, input = modules[top], ports[top]
      local wire = input:getConnectionById(k)
      local source = wire:getModule()
      if visit ~= nil then visit(module, indices[top], input, wire, source, states[top]) end
      if source ~= nil and not seen[source] then reach(source) end
    end
  end
end
