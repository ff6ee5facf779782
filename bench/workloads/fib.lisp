(setq fib (lambda (n) (cond ((> 2 n) n) (t (+ (fib (- n 1)) (fib (- n 2)))))))
(fib 15)
