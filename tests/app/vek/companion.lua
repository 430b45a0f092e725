-- A stand-in for the companion tool's scripting interface, enough to run the watch script under a
-- plain Lua interpreter.
--
--   lua5.4 companion.lua SCENARIO SCRIPT json|plain
--
-- SCENARIO is a Lua file returning a table:
--   sessions  what "session.list" returns (nil: nothing)
--   blocks    session id -> what "session.list_blocks" returns
--   statuses  "session id|block id" -> what "block.method" returns
--   events    list of { event name, event table } delivered after the script body has run
-- "json" gives the interface a JSON encoder (dkjson); "plain" leaves it without one.
-- What the script prints goes to standard output untouched; every call it makes is logged on
-- standard error, one line each.

local scenario = dofile(arg[1])
local script = arg[2]
local withJson = arg[3] == "json"

local function log(...)
  io.stderr:write(table.concat({ ... }, " "), "\n")
end

local function expectOnly(params, ...)
  local allowed = {}
  for _, k in ipairs({ ... }) do allowed[k] = true end
  for k in pairs(params or {}) do
    if not allowed[k] then error("unexpected parameter " .. tostring(k)) end
  end
end

local handlers = {}

vek = {
  on = function(name, handler)
    assert(type(name) == "string" and type(handler) == "function", "vek.on(name, handler)")
    log("on", name)
    handlers[name] = handler
  end,
  call = function(method, params)
    if method == "session.list" then
      assert(params == nil, "session.list takes no parameters")
      log("call", method)
      return scenario.sessions
    elseif method == "session.list_blocks" then
      expectOnly(params, "session_id")
      log("call", method, tostring(params.session_id))
      return (scenario.blocks or {})[params.session_id]
    elseif method == "block.method" then
      expectOnly(params, "session_id", "block_id", "method")
      log("call", method, tostring(params.session_id), tostring(params.block_id), tostring(params.method))
      if params.method ~= "program_status" then error("unknown block method " .. tostring(params.method)) end
      return (scenario.statuses or {})[params.session_id .. "|" .. params.block_id]
    end
    error("unknown method " .. tostring(method))
  end,
  session = {
    attach = function(params)
      expectOnly(params, "session_id")
      log("attach", tostring(params.session_id))
    end,
  },
}

if withJson then
  vek.json = { encode = require("dkjson").encode }
end

assert(loadfile(script, "t"))()
log("ran")

for _, e in ipairs(scenario.events or {}) do
  local handler = handlers[e[1]]
  if handler then
    handler({ session_id = e[2].session_id }, e[2])
  else
    log("unhandled", e[1])
  end
end
