-- A random script against the binding itself: objects of every class, every method with values of
-- every kind (numbers at the edges, long strings, tables, functions, deleted handles, other
-- userdata), deletes in any order, the metatables' functions called on the wrong values, debug
-- tricks, the hidden primitives, renders, and collections in between. Every attempt runs under
-- pcall: errors are answers; a crash or a sanitizer report is a finding.
--
--   plexa run fuzz/binding_fuzz.lua [SEED [SECONDS [FOLDER [trace]]]]
--
-- FOLDER (default /tmp) is the only place it writes files. Run it under the sanitizer build
-- (build-asan/plexa) with PLEXA_OBJECT_REPORT=1: the object counts must come back to the start.
-- Also with ASAN_OPTIONS=allocator_may_return_null=1, as scripts/fuzz.sh does: the io library's
-- methods are called too, and file:read(-2^31) asks Lua's allocator for 2^64 - 2^31 bytes, which
-- a normal build refuses ("not enough memory") but the sanitizer's allocator aborts on.
--
-- A seed makes the same calls in the same order in every run; a longer run makes the calls of a
-- shorter one first. With "trace", every round and every call (with its arguments) is written to
-- standard error before it is made: the last lines before a crash name the call that made it.

local seed = math.tointeger(tonumber(arg[1] or "1")) or 1
local seconds = tonumber(arg[2] or "10")
local folder = arg[3] or "/tmp"
local tracing = arg[4] == "trace"
if arg[4] ~= nil and not tracing then
  error("binding_fuzz.lua: the fourth argument can only be 'trace', got '" .. tostring(arg[4]) .. "'", 0)
end
-- Kept before any call: the fuzz may give the strings and the functions another metatable.
local stderr, write, format, sub = io.stderr, io.stderr.write, string.format, string.sub

-- xorshift64*: the same seed gives the same run.
local state = seed ~ 0x2545F4914F6CDD1D
if state == 0 then state = 1 end
local function random(n)
  state = state ~ (state << 13)
  state = state ~ (state >> 7)
  state = state ~ (state << 17)
  local r = (state >> 1) % n
  return r + 1
end
local function choose(list) return list[random(#list)] end

local classes = plexa.classes()
local objects = {}    -- every handle seen, deleted ones too
local metas = {}      -- metatables of the userdata seen
local calls, errors = 0, 0
local rounds = 0

-- What the trace calls a function: the library's name for it, the metatable it was found in, or
-- the line of this file where it is written.
local names = {}
for _, library in ipairs({{"plexa.", plexa}, {"debug.", debug}, {"", _G}}) do
  for k, v in pairs(library[2]) do
    if type(k) == "string" and type(v) == "function" then names[v] = names[v] or library[1] .. k end
  end
end

-- A value as the trace shows it, without calling any of its metamethods (no tostring, no "%s":
-- even the strings' metatable may be a handle's by now).
local function describe(v, depth)
  local t = type(v)
  if t == "nil" then return "nil"
  elseif t == "boolean" then return v and "true" or "false"
  elseif t == "number" then return math.type(v) == "integer" and format("%d", v) or format("%.17g", v)
  elseif t == "string" then
    if #v > 24 then return format("%q... (%d bytes)", sub(v, 1, 16), #v) end
    return format("%q", v)
  elseif t == "userdata" then
    if rawequal(v, stderr) then return "io.stderr" end
    local ok, cls = pcall(plexa.classname, v)
    return (ok and type(cls) == "string" and cls or "userdata") .. format(" %p", v)
  elseif t == "function" then
    if names[v] then return names[v] end
    local info = debug.getinfo(v, "S")
    if info.what == "C" then return format("C function %p", v) end
    -- A closure of this file: its line, and what it closes over (the object, the arguments).
    local parts = {}
    for k = 1, 8 do
      local name, up = debug.getupvalue(v, k)
      if name == nil then break end
      if name ~= "_ENV" and depth < 2 then parts[#parts + 1] = name .. "=" .. describe(up, depth + 1) end
    end
    return format("function at line %d", info.linedefined) .. "{" .. table.concat(parts, ", ") .. "}"
  elseif t == "table" and depth < 2 then
    local parts = {}
    if rawget(v, "name") ~= nil then parts[1] = "name=" .. describe(rawget(v, "name"), depth + 1) end
    for k = 1, math.min(rawlen(v), 8) do parts[#parts + 1] = describe(rawget(v, k), depth + 1) end
    if rawlen(v) > 8 then parts[#parts + 1] = "..." end
    return "{" .. table.concat(parts, ", ") .. "}"
  end
  return t .. format(" %p", v)
end

local function trace(f, ...)
  local parts = {}
  for k = 1, select("#", ...) do parts[k] = describe((select(k, ...)), 0) end
  -- One write, so that the plugin's own messages do not land inside the line.
  write(stderr, format("trace: round %d, call %d: ", rounds, calls) .. describe(f, 0) .. "(" .. table.concat(parts, ", ") .. ")\n")
end

local function remember(v)
  if type(v) == "userdata" then
    objects[#objects + 1] = v
    local mt = debug.getmetatable(v)
    if mt ~= nil then metas[#metas + 1] = mt end
  end
  return v
end

local edges = {0, 1, -1, 2, 3, 7, 8, 255, 256, 4095, 4096, 4097, 8192, 2^31 - 1, -2^31, 2^31, 2^32 + 44100,
               2^53, -2^63, math.maxinteger, math.mininteger, 0.5, -0.5, 1e-45, 1e30, -1e30, 1 / 0, -1 / 0,
               0 / 0, 44100, 192000, 1e7}

local function value()
  local kind = random(14)
  if kind <= 4 then return choose(edges)
  elseif kind == 5 then return random(2) == 1
  elseif kind == 6 then return nil
  elseif kind == 7 then return choose({"smp", "freq", "pitch", "volume", "#1", "", "x", "SyModule", "init"})
  elseif kind == 8 then return string.rep(choose({"x", "\0", "smp", "\255"}), choose({1, 64, 65, 1000, 1 << 16}))
  elseif kind == 9 then return {}
  elseif kind == 10 then return function() end
  elseif kind == 11 then return io.stderr
  elseif kind == 12 then return coroutine.create(function() end)
  else return #objects > 0 and choose(objects) or nil end
end

local function args(n)
  local list = {}
  for k = 1, n do list[k] = value() end
  return list, n
end

local function try(f, ...)
  calls = calls + 1
  if tracing then trace(f, ...) end
  local ok, a, b = pcall(f, ...)
  if not ok then errors = errors + 1 end
  remember(a)
  remember(b)
  return ok, a
end

local function methodNames(cls)
  local ok, info = pcall(plexa._classinfo, cls)
  if not ok then return {} end
  local names = {}
  for _, m in ipairs(info.methods) do names[#names + 1] = m end
  return names
end

local methodsOf = {}
for _, cls in ipairs(classes) do methodsOf[cls] = methodNames(cls) end

local actions = {
  function()  -- a new object, mostly initialised
    local ok, o = try(plexa.new, choose(classes))
    if ok and random(4) > 1 then try(function() return o:init() end) end
  end,
  function()  -- any method with arguments of the right count, mostly of fitting kinds
    if #objects == 0 then return end
    local o = choose(objects)
    local cls = plexa.classname(o)
    local list = cls and methodsOf[cls] or nil
    if list == nil or #list == 0 then return end
    local m = choose(list)
    local a, n = args(random(5) == 1 and random(4) - 1 or #m.params)
    for k, p in ipairs(m.params) do
      if random(3) > 1 then
        if p == "int" then a[k] = math.tointeger(choose(edges)) or random(20) - 5
        elseif p == "float" then a[k] = choose(edges) + 0.0
        elseif #objects > 0 then a[k] = choose(objects) end
      end
    end
    try(function() return o[m.name](o, table.unpack(a, 1, n)) end)
  end,
  function()  -- a method name that may not exist, or an index of any kind
    if #objects == 0 then return end
    local o = choose(objects)
    local key = value()
    try(function() return o[key] end)
    try(function() o[key] = value() end)
    try(function() return #o end)
    try(tostring, o)
  end,
  function()  -- delete anything, any number of times
    if #objects > 0 then try(plexa.delete, choose(objects)) end
  end,
  function()  -- wire anything into anything
    if #objects < 2 then return end
    try(plexa.connect, choose(objects), value(), choose(objects), value(), value())
    try(plexa.input, choose(objects), value())
    try(plexa.output, choose(objects), value())
  end,
  function()  -- a long chain, sometimes round into a loop, rendered both ways
    local cls = choose(classes)
    local ok, first = try(plexa.new, cls)
    if not ok or not plexa.isa(first, "SyModule") then return end
    try(function() first:init() end)
    local last = first
    for _ = 1, choose({2, 10, 200, 3000}) do
      local okNext, m = pcall(plexa.new, cls)
      if not okNext then break end
      pcall(function() m:init() end)
      pcall(plexa.connect, last, 0, m, 0)
      last = m
    end
    if random(2) == 1 then pcall(plexa.connect, last, 0, first, 0) end
    local ok2, out = try(plexa.new, "SyModuleOutFloatArray")
    if not ok2 then return end
    try(function() out:init() end)
    try(plexa.connect, last, 0, out, "smp")
    try(plexa.render, out, {file = "null", frames = choose({0, 1, 4095, 4097, 9000}), block = random(2) == 1})
  end,
  function()  -- float arrays, buffers, records, strings of any content
    try(plexa.floatarray, value())
    try(plexa.floatarray, {1, 2, value()})
    try(plexa.buffer, value())
    try(function() return plexa.record({name = value(), [value() or "k"] = value()}) end)
    try(plexa.string, value())
  end,
  function()  -- streams of arbitrary bytes into any module
    if #objects == 0 then return end
    local bytes = {}
    for k = 1, random(64) do bytes[k] = string.char(random(256) - 1) end
    local ok, b = try(plexa.buffer, table.concat(bytes))
    if not ok then return end
    local o = choose(objects)
    try(function() return o:readStream(b) end)
    try(function() return o:saveStream(b) end)
    try(function() return b:seek(value()) end)
    try(function() return b:bytes() end)
  end,
  function()  -- the metatables' own functions on values they were not made for
    if #metas == 0 then return end
    local mt = choose(metas)
    local owner = type(rawget(mt, "__name")) == "string" and rawget(mt, "__name") or "metatable"
    for _, name in ipairs({"__index", "__newindex", "__len", "__tostring", "__eq", "__gc", "__close"}) do
      local f = rawget(mt, name)
      if type(f) == "function" then
        names[f] = names[f] or owner .. "." .. name
        try(f, value(), value(), value())
      end
      if type(f) == "table" then
        -- In the order of the names, not of pairs (which changes from run to run), so that a seed
        -- replays the same calls.
        local keys = {}
        for k, g in pairs(f) do if type(k) == "string" and type(g) == "function" then keys[#keys + 1] = k end end
        table.sort(keys)
        for _, k in ipairs(keys) do
          local g = rawget(f, k)
          names[g] = names[g] or owner .. ":" .. k
          try(g, value(), value(), value())
        end
      end
    end
    try(setmetatable, {}, mt)
    try(debug.setmetatable, value(), mt)
    try(getmetatable, value())
  end,
  function()  -- debug tricks on the binding's functions
    local f = choose({plexa.new, plexa.delete, plexa.string, plexa.floatarray, plexa._resize, plexa._sink,
                      plexa.isa, plexa.classname, print})
    try(debug.setupvalue, f, 1, value())
    try(debug.getupvalue, f, random(3))
    try(debug.upvaluejoin, f, 1, function() return 1 end, 1)
    try(debug.setuservalue, value(), value())
    try(debug.getuservalue, value())
    -- Were the registry open, the binding's state and the io library's check for a file with it.
    local ok, registry = try(debug.getregistry)
    if ok and type(registry) == "table" then
      local keys = {}
      for k in pairs(registry) do if type(k) == "string" then keys[#keys + 1] = k end end
      table.sort(keys)
      if #keys > 0 then try(rawset, registry, choose(keys), #metas > 0 and choose(metas) or value()) end
    end
  end,
  function()  -- the hidden primitives with anything
    try(plexa._resize, value(), value())
    local ok, sink = try(plexa._sink, "null", value(), value(), value(), value())
    if ok then
      try(function() return sink:write(value(), value()) end)
      if random(2) == 1 then try(function() return sink:close() end) end
    end
    try(plexa._sink, folder .. "/fuzz-" .. random(4) .. choose({".wav", ".flac", ".aiff", ".txt"}), value(), 8000,
        value(), 8000)
    try(plexa._classinfo, value())
    try(plexa.describe, value())
    try(plexa.loadsamples, value())
    try(plexa._raise, value())
  end,
  function()  -- collections at any moment
    collectgarbage(choose({"collect", "step", "step"}))
  end,
  function()  -- calls from inside a coroutine, abandoned half way
    local co = coroutine.create(function()
      local ok, o = pcall(plexa.new, choose(classes))
      coroutine.yield()
      if ok then pcall(plexa.delete, o) end
    end)
    coroutine.resume(co)
  end,
}

local deadline = os.clock() + seconds
while os.clock() < deadline do
  rounds = rounds + 1
  local k = random(#actions)
  if tracing then write(stderr, format("trace: round %d: the action at line %d\n", rounds, debug.getinfo(actions[k], "S").linedefined)) end
  actions[k]()
  -- Now and then a fresh start, so that the pools stay small and deletes meet fresh objects.
  if #objects > 3000 then
    objects = {}
    metas = {}
    collectgarbage()
  end
end
-- On a line of its own: a fuzzed call may have printed text without a newline (one printed "4096"),
-- and scripts/fuzz.sh looks for this line at a line's start.
io.stderr:write(string.format("\nbinding fuzz: seed %d, %d rounds, %d calls, %d refused\n", seed, rounds, calls, errors))
