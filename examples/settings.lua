-- settings.lua: saving a module's settings into a memory stream and reading them back, and keeping
-- them in a file between runs. Run it with: plexa run examples/settings.lua [FILE]
--
-- Every module writes its own record with saveStream and reads it with readStream; plexa.buffer()
-- is the host's memory stream that both take. Its bytes are an ordinary Lua string.

local out = plexa.new("SyModuleOutFloatArray")
out:init()

local stream = plexa.buffer()
print("saved:", out:saveStream(stream) == 1, #stream .. " bytes")

local file = arg[1]
if file then                               -- keep the bytes for another run
  local f = assert(io.open(file, "wb"))
  f:write(stream:bytes())
  f:close()
  local back = assert(io.open(file, "rb"))
  stream = plexa.buffer(back:read("a"))    -- a buffer that starts with these bytes
  back:close()
end

stream:seek(0)                             -- read from the start
local again = plexa.new("SyModuleOutFloatArray")
again:init()
print("read back:", again:readStream(stream) == 1)
