-- Integers have 64 bits here: the mask keeps the product in 31 bits, as
-- the interpreter's numbers wrap (one & a call, as in picolisp's version).
local function fact(n)
  if n == 0 then return 1 end
  return (n * fact(n - 1)) & 2147483647
end
print(fact(2400))
