; Utilities: not, length, append, reverse, map and filter, the functions
; the language does not have, ready to load at the start of your work.
;
; Load it at the prompt with  \f examples/utils  from the top of the
; source tree (where tools/run.sh starts the interpreter), or with
; \f utils  when the interpreter runs in this folder.
; The text after each expression is a comment: the value it prints.
;
; Each function's parameters have names of their own, such as map-f and
; map-l.  Variables are looked up in the callers too (dynamic scope), so a
; function you pass to map sees map's parameters before your global
; names: were they called f and l, a global l would be hidden from it.
;
; not: t for nil, nil for anything else.
(setq not (lambda (not-x) (cond (not-x nil) (t t))))  ; not
(not nil)                ; t
(not 'a)                 ; nil
; length: how many elements a list has.
(setq length
  (lambda (length-l)
    (cond (length-l (+ 1 (length (cdr length-l))))
          (t 0))))       ; length
(length '(a b c))        ; 3
; append: the elements of the first list, then those of the second.
; The second list is not copied: the new list ends with it.
(setq append
  (lambda (append-a append-b)
    (cond (append-a (cons (car append-a) (append (cdr append-a) append-b)))
          (t append-b))))  ; append
(append '(1 2) '(3 4))   ; (1 2 3 4)
; reverse: the elements the other way round.  revonto puts the elements
; of its first list, one by one, in front of its second.
(setq revonto
  (lambda (revonto-l revonto-r)
    (cond (revonto-l (revonto (cdr revonto-l) (cons (car revonto-l) revonto-r)))
          (t revonto-r))))  ; revonto
(setq reverse (lambda (reverse-l) (revonto reverse-l nil)))  ; reverse
(reverse '(1 2 3))       ; (3 2 1)
; map: the list of what the function gives for each element.
(setq map
  (lambda (map-f map-l)
    (cond (map-l (cons (map-f (car map-l)) (map map-f (cdr map-l)))))))  ; map
(map (lambda (x) (* x x)) '(1 2 3))  ; (1 4 9)
; filter: the elements for which the function gives a true value.
(setq filter
  (lambda (filter-p filter-l)
    (cond ((not filter-l) nil)
          ((filter-p (car filter-l))
           (cons (car filter-l) (filter filter-p (cdr filter-l))))
          (t (filter filter-p (cdr filter-l))))))  ; filter
(filter (lambda (x) (> x 2)) '(1 5 2 4))  ; (5 4)
