; Macros: new special forms, here if, unless, and, or, let and defun.
;
; Load it at the prompt with  \f macros  when the interpreter runs in this
; folder, or with  \f examples/macros  from the top of the source tree.
; A name with a dot gets no .lisp added: write \f ../examples/macros.lisp.
; The text after each expression is a comment: the value it prints.
;
; A macro receives its arguments as written, unevaluated, and returns an
; expression, which is then evaluated in the caller's place.  The language
; has only cond for choices; if is a macro that writes the cond for it.
(setq if (macro (c th el) (list 'cond (list c th) (list t el))))  ; if
(if (> 2 1) 'yes 'no)    ; yes
(if (> 1 2) 'yes 'no)    ; no
; Only the branch chosen is evaluated: the other may even be an error.
(if t 'fine (car 'oops)) ; fine
; unless is if the other way round, with no else branch.
(setq unless (macro (c body) (list 'cond (list c nil) (list t body))))  ; unless
(unless (> 1 2) 'ran)    ; ran
(unless (> 2 1) 'ran)    ; nil
; and of two: the second is evaluated only when the first is true.
(setq and (macro (a b) (list 'cond (list a b))))  ; and
(and (> 2 1) (> 3 2))    ; t
(and (> 1 2) (car 'oops)) ; nil
; or of two: the first true value, else the second.  This simple or
; evaluates a true first argument twice, so keep side effects out of it.
(setq or (macro (a b) (list 'cond (list a a) (list t b))))  ; or
(or nil 'second)         ; second
(or 'first (car 'oops))  ; first
; let binds names to values for one expression, by writing a call of a
; fresh lambda: (let ((x 2) (y 3)) e) becomes ((lambda (x y) e) 2 3).
(setq firsts (lambda (l) (cond (l (cons (car (car l)) (firsts (cdr l)))))))  ; firsts
(setq seconds (lambda (l) (cond (l (cons (car (cdr (car l))) (seconds (cdr l)))))))  ; seconds
(setq let
  (macro (bindings body)
    (cons (list 'lambda (firsts bindings) body) (seconds bindings))))  ; let
(let ((x 2) (y 3)) (* x y))  ; 6
(let ((x 2)) (let ((y (+ x 1))) (list x y)))  ; (2 3)
; defun names a function in one step.
(setq defun
  (macro (name params body)
    (list 'setq name (list 'lambda params body))))  ; defun
(defun sq (x) (* x x))   ; sq
(sq 9)                   ; 81
; The macros work together.
(defun fact (n) (if (= n 0) 1 (* n (fact (- n 1)))))  ; fact
(fact 6)                 ; 720
(defun max (a b) (if (> a b) a b))  ; max
(max 3 8)                ; 8
; A macro is a value like any other and prints as a list.
unless                   ; (macro (c body) (list (quote cond) (list c nil) (list t body)) nil)
