(setq grow (lambda (x) (grow (cons x x))))
(grow 1)
(+ 1 1)
