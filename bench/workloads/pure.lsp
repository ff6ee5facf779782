; Arguments are evaluated first to last here, so the sum that restores d
; comes second.
(setq d 20)
(define (f) (cond ((> d 0) (cond ((setq d (- d 1)) (+ (+ (f) (f)) (cond ((setq d (+ d 1)) 0)))))) (true 1)))
(println (f))
(exit)
