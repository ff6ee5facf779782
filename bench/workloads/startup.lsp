(println (+ 1 2))
(exit)
