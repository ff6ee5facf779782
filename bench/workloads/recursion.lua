-- The recursion without parameters steered by the global d: 2,097,151
-- calls, written as Lua's users would.
local d = 20
local function f()
  if d > 0 then
    d = d - 1
    local r = f() + f()
    d = d + 1
    return r
  end
  return 1
end
print(f())
