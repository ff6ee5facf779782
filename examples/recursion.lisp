; Recursion: functions that call themselves.
;
; Load it at the prompt with  \f recursion  when the interpreter runs in this
; folder, or with  \f examples/recursion  from the top of the source tree.
; A name with a dot gets no .lisp added: write \f ../examples/recursion.lisp.
; The text after each expression is a comment: the value it prints.
;
; A function is a lambda expression, named with setq.  Its body is one
; expression; cond chooses among clauses, and the clause (t ...) at the end
; is taken when no other is.
(setq fact
  (lambda (n)
    (cond ((= n 0) 1)
          (t (* n (fact (- n 1)))))))  ; fact
(fact 5)                 ; 120
(fact 10)                ; 3628800
; 13! does not fit in 31 bits: the result wraps around.
(fact 13)                ; -215430144
; Fibonacci numbers, the slow way: two calls for each number.
(setq fib
  (lambda (n)
    (cond ((> 2 n) n)
          (t (+ (fib (- n 1)) (fib (- n 2)))))))  ; fib
(fib 10)                 ; 55
; Every call takes a few pairs that are never given back (10000 in all),
; so (fib 16), with its 3193 calls, stops the program with "No memory".
; The fast way counts up, carrying the last two numbers.
(setq fib-step
  (lambda (a b n)
    (cond ((= n 0) a)
          (t (fib-step b (+ a b) (- n 1))))))  ; fib-step
(setq fast-fib (lambda (n) (fib-step 0 1 n)))  ; fast-fib
(fast-fib 10)            ; 55
(fast-fib 40)            ; 102334155
; Recursion over a list: its length, and its elements in reverse.
(setq len
  (lambda (l)
    (cond ((eq l nil) 0)
          (t (+ 1 (len (cdr l)))))))  ; len
(len '(a b c d))         ; 4
(setq rev-onto
  (lambda (l acc)
    (cond ((eq l nil) acc)
          (t (rev-onto (cdr l) (cons (car l) acc))))))  ; rev-onto
(rev-onto '(1 2 3 4) nil) ; (4 3 2 1)
; A function sees the variables of the function that called it, where its
; own parameters do not hide them: here inner finds x in outer's call.
(setq inner (lambda () (* x x)))  ; inner
(setq outer (lambda (x) (inner)))  ; outer
(outer 12)               ; 144
