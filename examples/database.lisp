; A small database of people, each a record of fields.
;
; Load it at the prompt with  \f examples/database  from the top of the
; source tree, or with  \f database  when the interpreter runs in this
; folder.  The text after each expression is a comment: the value it prints.
;
; A record is an association list of fields, (field . value); the
; database is an association list too, from each person's name to the
; record.  Changing a field puts a new pair in front, which hides the old
; one, and gives a new record; storing the new record does the same in the
; database.  Nothing is changed in place, and every change takes new pairs.
(setq people
  (acons 'ann '((age . 31) (city . oslo))
    (acons 'bob '((age . 25) (city . rome))
      (acons 'cy '((age . 40) (city . oslo)) nil))))  ; people
; field: the value of a field of a person; nil if there is none.
(setq field
  (lambda (name key)
    (cdr (assoc key (cdr (assoc name people))))))  ; field
(field 'bob 'city)       ; rome
(field 'ann 'age)        ; 31
(field 'dan 'age)        ; nil
; update: the database with one field of one person changed.
(setq update
  (lambda (db name key value)
    (acons name (acons key value (cdr (assoc name db))) db)))  ; update
(setq people (update people 'bob 'city 'oslo))  ; people
(field 'bob 'city)       ; oslo
(field 'bob 'age)        ; 25
; The new pairs stand in front; the old ones are still there, hidden.
(car people)             ; (bob (city.oslo) (age.25) (city.rome))
; names-where: the names of the people whose field has the value.  The
; walk goes along the database's pairs and skips a name already seen, as
; an older pair of that name is hidden by a newer one.  seen: whether x
; is an element of the list l.
(setq seen (lambda (x l) (cond (l (cond ((eq x (car l)) t) (t (seen x (cdr l))))))))  ; seen
(setq names-where
  (lambda (db key value done)
    (cond ((eq db nil) nil)
          ((seen (car (car db)) done) (names-where (cdr db) key value done))
          ((eq (cdr (assoc key (cdr (car db)))) value)
           (cons (car (car db))
                 (names-where (cdr db) key value (cons (car (car db)) done))))
          (t (names-where (cdr db) key value (cons (car (car db)) done))))))  ; names-where
(names-where people 'city 'oslo nil)  ; (bob ann cy)
(names-where people 'city 'rome nil)  ; nil
(names-where people 'age 40 nil)      ; (cy)
; A birthday: the age one more.
(setq birthday
  (lambda (db name) (update db name 'age (+ 1 (cdr (assoc 'age (cdr (assoc name db))))))))  ; birthday
(setq people (birthday people 'ann))  ; people
(field 'ann 'age)        ; 32
