; Closures and counters.
;
; Load it at the prompt with  \f closures  when the interpreter runs in this
; folder, or with  \f examples/closures  from the top of the source tree.
; A name with a dot gets no .lisp added: write \f ../examples/closures.lisp.
; The text after each expression is a comment: the value it prints.
;
; A lambda expression evaluates to a closure: its parameters, its body and
; the variables in force where it was made, printed as a list.
(lambda (x) (* x x))     ; (lambda (x) (* x x) nil)
; A closure can be called where it is written, or named and called later.
((lambda (x) (* x x)) 7) ; 49
(setq square (lambda (x) (* x x)))  ; square
(square 12)              ; 144
; Functions are values: they can be passed to other functions.
(setq twice (lambda (f x) (f (f x))))  ; twice
(twice square 3)         ; 81
; A function that makes a function: the closure made inside keeps the
; binding of n it was made with.
(setq adder (lambda (n) (lambda (x) (+ x n))))  ; adder
(setq add5 (adder 5))    ; add5
(add5 10)                ; 15
add5                     ; (lambda (x) (+ x n) ((n.5)))
; But a lambda expression keeps the variables of the first time it was
; evaluated: every closure later made from the same expression shares
; them.  So a second adder adds 5 as well.
(setq add1 (adder 1))    ; add1
(add1 10)                ; 15
; To make closures of their own, build a fresh lambda expression each time
; and evaluate it with eval, here with the value of n written into it.
(setq make-adder (lambda (n) (eval (list 'lambda '(x) (list '+ 'x n)))))  ; make-adder
(setq plus2 (make-adder 2))  ; plus2
(setq plus3 (make-adder 3))  ; plus3
(plus2 10)               ; 12
(plus3 10)               ; 13
; A counter: setq on a variable of the closure changes it for good.  The
; value of setq is the variable's name, so cond gives back its value.
(setq counter
  (lambda (n)
    (lambda () (cond ((setq n (+ n 1)) n)))))  ; counter
(setq tick (counter 0))  ; tick
(tick)                   ; 1
(tick)                   ; 2
(tick)                   ; 3
; Counters of their own, made as above from a fresh expression.  Inside
; new-counter n is bound, and the fresh closure keeps that binding.
(setq new-counter
  (lambda (n)
    (eval (list 'lambda nil '(cond ((setq n (+ n 1)) n))))))  ; new-counter
(setq c1 (new-counter 0))  ; c1
(setq c2 (new-counter 100))  ; c2
(c1)                     ; 1
(c2)                     ; 101
(c1)                     ; 2
