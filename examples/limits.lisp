; What the limits look like.
;
; Load it at the prompt with  \f limits  when the interpreter runs in this
; folder, or with  \f examples/limits  from the top of the source tree.
; A name with a dot gets no .lisp added: write \f ../examples/limits.lisp.
; The text after each expression is a comment: what it prints.
;
; Numbers have 31 bits: from -1073741824 to 1073741823.  Results wrap
; around, and so do numbers written too large.
(+ 1073741823 1)         ; -1073741824
(- -1073741824 1)        ; 1073741823
1073741824               ; -1073741824
; A name may have up to 255 characters; a longer one is the error
; "Symbol name too long".  A line may have up to 999 characters; a longer
; one is read as several lines.
; Errors leave the program running: the error line is followed by an empty
; line, and the next expression is read.
undefined-name           ; ** ERROR : Undefined symbol 'undefined-name'
(1 2)                    ; ** ERROR : Not function 1
(setq 5 1)               ; ** ERROR : setq require symbol for 1'st argument
; A recursion that never ends stops with "Stack overflow" while the stack
; still has room, and the prompt returns.
(setq forever (lambda () (forever)))  ; forever
(forever)                ; ** ERROR : Stack overflow
; Nothing done before an error is undone: x keeps the value set while the
; arguments of + were evaluated (the last one first).
(+ undefined-name (setq x 7))  ; ** ERROR : Undefined symbol 'undefined-name'
x                        ; 7
; All values live in two stores made at start: 10000 pairs and 1000
; symbols.  Nothing is ever given back: every list read or built, every
; binding and every call takes pairs for good.  This function conses one
; more pair on each call and never stops; when the pairs run out the
; program prints "No memory" and ends at once, with exit status 1, without
; an error line and without reading any further.
(setq grow (lambda (l) (grow (cons 'x l))))  ; grow
(grow nil)               ; No memory
'never-read
