-- Pairs are tables of two elements, {first, rest}; nil ends a list.
local function entries(n)
  if n == 0 then return nil end
  return {{n, n * 37 - (n * 37 // 101) * 101}, entries(n - 1)}
end
local data = entries(300)
local function mapped(f, l)
  if l == nil then return nil end
  return {f(l[1]), mapped(f, l[2])}
end
local function kept(p, l)
  if l == nil then return nil end
  if p(l[1]) then return {l[1], kept(p, l[2])} end
  return kept(p, l[2])
end
local function total(l)
  if l == nil then return 0 end
  return l[1] + total(l[2])
end
print(total(mapped(function(e) return e[2] end,
                   kept(function(e) return e[2] > 50 end, data))))
local function assoc(key, l)
  while l ~= nil do
    if l[1][1] == key then return l[1] end
    l = l[2]
  end
end
local e = assoc(100, data)
print(e[1], e[2])
