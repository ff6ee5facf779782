; Association lists: tables of keys and values.
;
; Load it at the prompt with  \f alists  when the interpreter runs in this
; folder, or with  \f examples/alists  from the top of the source tree.
; A name with a dot gets no .lisp added: write \f ../examples/alists.lisp.
; The text after each expression is a comment: the value it prints.
;
; An association list is a list of pairs (key . value).
(setq colours '((apple . red) (banana . yellow) (plum . purple)))  ; colours
; assoc finds the first pair whose key is the given one, or gives nil.
(assoc 'banana colours)  ; (banana.yellow)
(cdr (assoc 'plum colours)) ; purple
(assoc 'kiwi colours)    ; nil
; acons puts a new pair in front and gives the longer list; the old list
; is unchanged.
(acons 'kiwi 'green colours) ; ((kiwi.green) (apple.red) (banana.yellow) (plum.purple))
(assoc 'kiwi colours)    ; nil
; To keep the new pair, store the longer list.
(setq colours (acons 'kiwi 'green colours)) ; colours
(cdr (assoc 'kiwi colours)) ; green
; The first match wins, so a pair in front hides an older one of the same
; key: this is how a value is changed without changing the list.
(setq colours (acons 'apple 'green colours)) ; colours
(cdr (assoc 'apple colours)) ; green
; Keys are compared with eq, so numbers and symbols make good keys.
(setq squares (acons 3 9 (acons 2 4 (acons 1 1 nil)))) ; squares
(cdr (assoc 2 squares))  ; 4
; A small function over tables: the value of a key, or a default.
; An expression may span lines; the comment goes after its last line.
(setq lookup
  (lambda (key table default)
    (cond ((assoc key table) (cdr (assoc key table)))
          (t default))))   ; lookup
(lookup 3 squares 0)     ; 9
(lookup 7 squares 0)     ; 0
; The interpreter keeps its own variables the same way: every global name
; and its value is a pair in one association list.
