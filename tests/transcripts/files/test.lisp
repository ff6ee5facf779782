; a comment line in a load file
(setq sq (lambda (x) (* x x)))
(sq 12)
\f not-a-command
(+ 1
2) (+ 5 5)
