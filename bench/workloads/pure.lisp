(setq d 20)
(setq f (lambda () (cond ((> d 0) (cond ((setq d (- d 1)) (+ (cond ((setq d (+ d 1)) 0)) (+ (f) (f)))))) (t 1))))
(f)
