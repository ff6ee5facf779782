; A queue: people wait in line; the first to come is the first served.
;
; Load it at the prompt with  \f examples/queue  from the top of the
; source tree, or with  \f queue  when the interpreter runs in this folder.
; The text after each expression is a comment: the value it prints.
;
; Nothing in this Lisp changes a list in place, so each operation gives a
; new queue, which the program stores with setq.  A queue is a pair of two
; lists: (front . back).  New people join the back list at its head, so it
; holds the latest first; people leave from the front list.  When the
; front is empty the back list, reversed, becomes the new front.  So every
; person is moved once, instead of walking the whole line at each join.
;
; revonto puts the elements of its first list, one by one, in front of its
; second: (revonto '(3 2 1) nil) is (1 2 3).
(setq revonto
  (lambda (from onto)
    (cond (from (revonto (cdr from) (cons (car from) onto)))
          (t onto))))    ; revonto
; The empty queue: nobody in front, nobody at the back.
(setq empty-queue (cons nil nil))  ; empty-queue
empty-queue              ; (nil)
; join: the queue with x at the end of the line.
(setq join (lambda (q x) (cons (car q) (cons x (cdr q)))))  ; join
; ready: the same queue with its front list filled, where there is anyone.
(setq ready
  (lambda (q)
    (cond ((car q) q)
          (t (cons (revonto (cdr q) nil) nil)))))  ; ready
; first: who is served next; nil when the line is empty.
(setq first (lambda (q) (car (car (ready q)))))  ; first
; leave: the queue without the one served.
(setq drop-first (lambda (r) (cons (cdr (car r)) (cdr r))))  ; drop-first
(setq leave (lambda (q) (drop-first (ready q))))  ; leave
; in-line: everyone, the first first.
(setq in-line (lambda (q) (revonto (revonto (car q) nil) (revonto (cdr q) nil))))  ; in-line
; A morning at the counter.
(setq q (join (join (join empty-queue 'ann) 'bob) 'cy))  ; q
q                        ; (nil cy bob ann)
(in-line q)              ; (ann bob cy)
(first q)                ; ann
(setq q (leave q))       ; q
q                        ; ((bob cy))
(first q)                ; bob
(setq q (join q 'dee))   ; q
q                        ; ((bob cy) dee)
(in-line q)              ; (bob cy dee)
(setq q (leave (leave q)))  ; q
(first q)                ; dee
(setq q (leave q))       ; q
(first q)                ; nil
