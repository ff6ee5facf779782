(define (fib n) (if (> 2 n) n (+ (fib (- n 1)) (fib (- n 2)))))
(println (fib 15))
(exit)
