; Arithmetic and comparisons.
;
; Load it at the prompt with  \f arithmetic  when the interpreter runs in this
; folder, or with  \f examples/arithmetic  from the top of the source tree.
; A name with a dot gets no .lisp added: write \f ../examples/arithmetic.lisp.
; Each expression's value is printed on a line of its own.  Only the first
; expression of a line is read and the rest of the line is skipped, so the
; text after each expression below is a comment: the value it prints.
;
; +, -, * and / take exactly two numbers.
(+ 2 3)                  ; 5
(- 3 10)                 ; -7
(* 6 7)                  ; 42
; Division truncates toward zero.
(/ 7 2)                  ; 3
(/ -7 2)                 ; -3
; Nested expressions are evaluated from the inside out.
(+ (* 2 3) (* 4 5))      ; 26
; Numbers are 31-bit integers, from -1073741824 to 1073741823, and wrap
; around at the ends instead of failing.
(+ 1073741823 1)         ; -1073741824
(* 65536 65536)          ; 0
; > compares numbers; the answer is t (true) or nil (false).
(> 3 2)                  ; t
(> 2 3)                  ; nil
(> 3 3)                  ; nil
; = and eq both ask whether two values are the very same value, which
; numbers of equal value always are.
(= 4 (+ 2 2))            ; t
(eq 5 6)                 ; nil
; There is no <: to ask whether 4 < 9, swap the arguments.
(> 9 4)                  ; t
; nil counts as 0 in arithmetic.
(+ nil 1)                ; 1
; Dividing by zero is an error; the error line is followed by an empty line
; and loading goes on with the next expression.
(/ 1 0)                  ; ** ERROR : Division by zero
; So is arithmetic on something that is not a number.
(+ 'a 1)                 ; ** ERROR : Not a number a
; Every built-in checks its number of arguments.
(+ 1 2 3)                ; ** ERROR : Wrong number of arguments '+' requires 2, but 3
