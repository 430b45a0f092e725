-- Run by `vek do --all -e` for tamb: prints a snapshot of every program status in every session,
-- then a ready line, then one line per status, block or session event. Each line is one JSON
-- object; tamb reads them one by one, so every line is flushed at once.

local TERMINAL = "com.brightmantle.terminal"

local enc
if vek.json and vek.json.encode then
  enc = vek.json.encode
else
  -- Older tools have no JSON encoder in their scripting interface.
  local escapes = { ['"'] = '\\"', ["\\"] = "\\\\", ["\n"] = "\\n", ["\r"] = "\\r", ["\t"] = "\\t" }
  local function str(s)
    local quoted = s:gsub('[\0-\31\127"\\]', function(c)
      return escapes[c] or string.format("\\u%04x", c:byte())
    end)
    return '"' .. quoted .. '"'
  end
  enc = function(v)
    local t = type(v)
    if t == "string" then
      return str(v)
    elseif t == "number" then
      return string.format("%.14g", v)
    elseif t == "boolean" then
      return v and "true" or "false"
    elseif t == "table" then
      local parts = {}
      if #v > 0 then
        local i = 1
        while v[i] ~= nil do
          parts[i] = enc(v[i])
          i = i + 1
        end
        return "[" .. table.concat(parts, ",") .. "]"
      end
      for k, val in pairs(v) do
        parts[#parts + 1] = str(tostring(k)) .. ":" .. enc(val)
      end
      return "{" .. table.concat(parts, ",") .. "}"
    end
    return "null"
  end
end

local function line(text)
  io.stdout:write(text, "\n")
  io.stdout:flush()
end

local function session_event(session_id, event)
  line('{"type":"session_event","payload":{"session_id":' .. enc(session_id) .. ',"event":' .. event .. "}}")
end

local function block_event(session_id, block_id, name, payload)
  session_event(session_id, '{"type":"block_event","payload":{"block_id":' .. enc(block_id)
    .. ',"creator_name":"' .. TERMINAL .. '","name":' .. enc(name) .. ',"payload":' .. payload .. "}}")
end

local function status_changed(session_id, block_id, record_id, record)
  block_event(session_id, block_id, "program_status_changed",
    '{"id":' .. enc(record_id or "") .. ',"record":' .. enc(record) .. "}")
end

vek.on("terminal.program_status_changed", function(_, ev)
  status_changed(ev.session_id, ev.block_id, ev.id, ev.record)
end)

vek.on("terminal.program_status_removed", function(_, ev)
  local ids = {}
  for i, id in ipairs(ev.ids or {}) do
    ids[i] = enc(id)
  end
  block_event(ev.session_id, ev.block_id, "program_status_removed", '{"ids":[' .. table.concat(ids, ",") .. "]}")
end)

vek.on("block_closed", function(_, ev)
  session_event(ev.session_id, '{"type":"block_closed","payload":{"block_id":' .. enc(ev.block_id) .. "}}")
end)

vek.on("session_destroyed", function(_, ev)
  line('{"type":"session_destroyed","payload":{"session_id":' .. enc(ev.session_id) .. "}}")
end)

-- Under --all the tool runs this body before it attaches the script to any session, so the script
-- attaches itself to take the snapshot.
for _, s in ipairs((vek.call("session.list") or {}).sessions or {}) do
  vek.session.attach({ session_id = s.session_id })
  local blocks = (vek.call("session.list_blocks", { session_id = s.session_id }) or {}).blocks or {}
  for _, b in ipairs(blocks) do
    if b.creator_name == TERMINAL then
      local status = vek.call("block.method", { session_id = s.session_id, block_id = b.block_id, method = "program_status" })
      for _, record in ipairs((status or {}).records or {}) do
        status_changed(s.session_id, b.block_id, record.id, record)
      end
    end
  end
end

line('{"type":"tamb_ready"}')
