; Quoting and lists.
;
; Load it at the prompt with  \f lists  when the interpreter runs in this
; folder, or with  \f examples/lists  from the top of the source tree.
; A name with a dot gets no .lisp added: write \f ../examples/lists.lisp.
; The text after each expression is a comment: the value it prints.
;
; A symbol evaluates to its value; quote it to mean the symbol itself.
(quote apple)            ; apple
'apple                   ; apple
; A quoted list is taken as written, not evaluated.
'(+ 1 2)                 ; (+ 1 2)
(+ 1 2)                  ; 3
; The empty list is nil, however it is written.
'()                      ; nil
()                       ; nil
; car is the first element of a list, cdr the rest.
(car '(a b c))           ; a
(cdr '(a b c))           ; (b c)
(car (cdr '(a b c)))     ; b
; car and cdr of nil are nil.
(cdr '(c))               ; nil
(car nil)                ; nil
; cons puts a value in front of a list.
(cons 'a '(b c))         ; (a b c)
; list makes a list of the values of its arguments.
(list 1 (+ 1 1) 'three)  ; (1 2 three)
(list)                   ; nil
; A pair whose second half is not a list prints with a dot, written
; without blanks around it.
(cons 1 2)               ; (1.2)
'(a . b)                 ; (a.b)
'(x y . z)               ; (x y.z)
; Lists nest.
'((a 1) (b 2))           ; ((a 1) (b 2))
(car (car '((a 1) (b 2)))) ; a
; 'x is only a short way to write (quote x), and prints that way.
''x                      ; (quote x)
; eq is identity: two lists built apart are different values, even with
; the same elements; symbols of the same name are the same symbol.
(eq 'a 'a)               ; t
(eq '(1) '(1))           ; nil
; setq gives a name a value; its own value is the name.
(setq l '(1 2))          ; l
(eq l l)                 ; t
; car of something that is neither a pair nor nil is an error.
(car 'a)                 ; ** ERROR : Not a list a
