(define (fib n) (if (> 2 n) n (+ (fib (- n 1)) (fib (- n 2)))))
(display (fib 15))
(newline)
