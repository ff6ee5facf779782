; Symbolic differentiation of sums and products.
;
; Load it at the prompt with  \f examples/deriv  from the top of the
; source tree, or with  \f deriv  when the interpreter runs in this folder.
; The text after each expression is a comment: the value it prints.
;
; An expression is a list whose first element says what it is:
;   (num 3)     the number 3
;   (var x)     the variable x
;   (+ a b)     the sum of the expressions a and b
;   (* a b)     their product
; Numbers and names are wrapped in a list because this Lisp cannot ask
; whether a value is a list: car of a number or a name is an error, and an
; error cannot be caught.  So every expression is a list, and its first
; element tells the program what to do.
;
; second and third: the parts of a sum or a product.
(setq second (lambda (e) (car (cdr e))))  ; second
(setq third (lambda (e) (car (cdr (cdr e)))))  ; third
; num-is: whether the expression is the number n.
(setq num-is
  (lambda (e n) (cond ((eq (car e) 'num) (= (second e) n)))))  ; num-is
; sum and product build a sum or a product, simplified: a number added to
; or multiplied with a number is worked out, 0 + e is e, 1 * e is e and
; 0 * e is 0.
(setq sum
  (lambda (a b)
    (cond ((num-is a 0) b)
          ((num-is b 0) a)
          ((cond ((eq (car a) 'num) (eq (car b) 'num)))
           (list 'num (+ (second a) (second b))))
          (t (list '+ a b)))))  ; sum
(setq product
  (lambda (a b)
    (cond ((num-is a 0) a)
          ((num-is b 0) b)
          ((num-is a 1) b)
          ((num-is b 1) a)
          ((cond ((eq (car a) 'num) (eq (car b) 'num)))
           (list 'num (* (second a) (second b))))
          (t (list '* a b)))))  ; product
(sum '(num 0) '(var x))  ; (var x)
(product '(num 2) '(num 3))  ; (num 6)
; deriv: the derivative of e by the variable v, by the rules
;   d(number) = 0   d(v) = 1   d(other variable) = 0
;   d(a + b) = da + db   d(a * b) = a * db + da * b
(setq deriv
  (lambda (e v)
    (cond ((eq (car e) 'num) '(num 0))
          ((eq (car e) 'var) (cond ((eq (second e) v) '(num 1)) (t '(num 0))))
          ((eq (car e) '+) (sum (deriv (second e) v) (deriv (third e) v)))
          ((eq (car e) '*)
           (sum (product (second e) (deriv (third e) v))
                (product (deriv (second e) v) (third e)))))))  ; deriv
; 3x + 5 gives 3.
(deriv '(+ (* (num 3) (var x)) (num 5)) 'x)  ; (num 3)
; x * x gives x + x.
(deriv '(* (var x) (var x)) 'x)  ; (+ (var x) (var x))
; x * y gives y by x, and x by y.
(deriv '(* (var x) (var y)) 'x)  ; (var y)
(deriv '(* (var x) (var y)) 'y)  ; (var x)
; x * x * x gives x * (x + x) + x * x.
(deriv '(* (var x) (* (var x) (var x))) 'x)  ; (+ (* (var x) (+ (var x) (var x))) (* (var x) (var x)))
; value: the number an expression gives, with the values of its variables
; in an association list.
(setq value
  (lambda (e vars)
    (cond ((eq (car e) 'num) (second e))
          ((eq (car e) 'var) (cdr (assoc (second e) vars)))
          ((eq (car e) '+) (+ (value (second e) vars) (value (third e) vars)))
          ((eq (car e) '*) (* (value (second e) vars) (value (third e) vars))))))  ; value
; The derivative of x * x * x at x = 2 is 3 * 2 * 2.
(value (deriv '(* (var x) (* (var x) (var x))) 'x) '((x . 2)))  ; 12
