; There are no dotted pairs here: an entry is the list of its key and value,
; and its value is its second element.
(define (entries n) (cond ((= n 0) '()) (true (cons (list n (- (* n 37) (* (/ (* n 37) 101) 101))) (entries (- n 1))))))
(setq data (entries 300))
(define (value e) (nth 1 e))
(define (mapped f l) (cond ((= l '()) '()) (true (cons (f (first l)) (mapped f (rest l))))))
(define (kept p l) (cond ((= l '()) '()) ((p (first l)) (cons (first l) (kept p (rest l)))) (true (kept p (rest l)))))
(define (total l) (cond ((= l '()) 0) (true (+ (first l) (total (rest l))))))
(println (total (mapped value (kept (fn (e) (> (value e) 50)) data))))
(println (assoc 100 data))
(exit)
