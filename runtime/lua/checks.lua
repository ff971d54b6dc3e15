-- Honest warnings: what makes a render sound other than its script seems to say, told once on
-- standard error. Renders at the plugin's 8000 Hz default because no mix rate was set, samples
-- an integer format had to clip, a render silent from start to end, and a sample file played at
-- another rate than its own.

local plexa = plexa
local raise = plexa._raise

local known = {}
for _, name in ipairs(plexa.classes()) do known[name] = true end

-- Each text once per run: a script that renders ten times hears of its mix rate once.
local warned = {}
function plexa._warn(text)
  if warned[text] then return end
  warned[text] = true
  plexa._message("plexa: warning: " .. text .. "\n")
end

-- Modules whose rate a script set itself (keys weak: a module the script dropped goes away).
local rateSet = setmetatable({}, {__mode = "k"})
if known.SyModule then
  plexa._hook("SyModule", "setMixRate", function(setMixRate)
    return function(module, ...)
      rateSet[module] = true
      return setMixRate(module, ...)
    end
  end)
end

local kDefaultRate = 8000

function plexa._beforerender(out)
  if plexa._mixrate() == nil and not rateSet[out] and out:getMixRate() == kDefaultRate then
    plexa._warn("the output module runs at 8000 Hz, the plugin's default, because no mix rate was set: "
      .. "call plexa.mixrate(48000) before creating modules (or setMixRate on each)")
  end
end

local function where(file)
  if file == "-" then return "the raw output" end
  if file == "null" then return "the render" end
  return file
end

-- A float file keeps samples beyond full scale, but a player or a conversion to integers clips
-- them there: the render sounds other than it looked.
local function overFullScale(file, peak)
  return string.format("%s peaks at %+.1f dBFS (%.4g), beyond full scale: players clip its float samples at "
    .. "0 dBFS; lower the level (out:setLevel)", file, 20 * math.log(peak, 10), peak)
end

function plexa._afterrender(out, stats, file, format)
  if stats.clipped > 0 then
    plexa._warn(string.format("%d samples beyond -1 .. 1 were clipped in %s, whose %s samples hold no more: "
      .. "lower the level (out:setLevel) or write float samples (--format float)", stats.clipped, file, format or "integer"))
  end
  if stats.floatfile then  -- a file sink's (a live output has no peaks)
    local peak = math.max(stats.peak[1], stats.peak[2])
    if peak > 1 then plexa._warn(overFullScale(file, peak)) end
  end
  if stats.silent then
    local smp = out:getInputById(0)
    local hint = ""
    if smp ~= nil and smp:getNumConnections() == 0 then hint = ": nothing is wired into the output module's input 'smp'" end
    plexa._warn(string.format("%s is silent from start to end (every sample is 0)%s", where(file), hint))
  end
end

-- --- sample files and their rates ---------------------------------------------------------------

-- What plexa.loadsamples made of each array: {path, rate} (keys weak).
local fromFile = setmetatable({}, {__mode = "k"})
plexa._samplefiles = fromFile

local function warnRate(array, module)
  local info = fromFile[array]
  if info == nil then return end
  local mix = module:getMixRate()
  if info.rate ~= mix then
    local ratio = mix / info.rate
    plexa._warn(string.format("%s holds %d Hz samples but the %s plays them at its mix rate of %g Hz, "
      .. "%.4g times too %s: load it with plexa.loadsamples(path, {into = module}) to convert it", info.path,
      info.rate, plexa.classname(module), mix, ratio >= 1 and ratio or 1 / ratio, ratio >= 1 and "fast" or "slow"))
  end
end

local rawLoad = plexa.loadsamples
local function isModule(v) return known.SyModule and plexa.classname(v) ~= nil and plexa.isa(v, "SyModule") end

-- plexa.loadsamples(path [, {rate = HZ, into = module}]) -> float array, rate. With rate the
-- samples are converted to it (libsamplerate, best quality); with into alone, to that module's
-- mix rate, and the array is attached to the module (setSamples).
function plexa.loadsamples(path, opts)
  if opts ~= nil and type(opts) ~= "table" then
    raise("plexa.loadsamples: the options must be a table, got " .. plexa._describe(opts))
  end
  opts = opts or {}
  local into = opts.into
  if into ~= nil and not isModule(into) then
    raise("plexa.loadsamples: opts.into must be a module, got " .. plexa._describe(into))
  end
  local rate = opts.rate
  if rate ~= nil and (type(rate) ~= "number" or not (rate >= 1000 and rate <= 768000)) then
    raise("plexa.loadsamples: opts.rate must be a sample rate in Hz (1000 to 768000), got " .. plexa._describe(rate))
  end
  if into ~= nil and not pcall(function() return into.setSamples end) then
    raise("plexa.loadsamples: the " .. plexa.classname(into) .. " given as opts.into plays no samples")
  end
  if rate == nil and into ~= nil then rate = into:getMixRate() end
  local array, got, full = rawLoad(path, rate)
  fromFile[array] = {path = full, rate = got, target = rate}
  if into ~= nil then into:setSamples(array) end
  return array, got
end

-- The sample players: the external sample (one frame a sample) and the triggered player (one
-- frame a sample at speed 1).
for _, player in ipairs({"SyModuleExtSample", "SyModuleSampler"}) do
  if known[player] then
    plexa._hook(player, "setSamples", function(setSamples)
      return function(module, array, ...)
        if plexa.classname(array) ~= nil then warnRate(array, module) end
        local result = setSamples(module, array, ...)
        if plexa._attached then plexa._attached(module, array) end
        return result
      end
    end)
  end
end
