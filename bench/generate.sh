#!/bin/sh
# Writes the generated workloads into DIR, each in every program's syntax.
#
#   generate.sh DIR
#
# read9000   one quoted list of the numbers 1 to 9000, 150 to a line
# read9x1000 the same numbers as nine quoted lists of 1000
# load       a load file of 250 definitions, each followed by three calls
#            (1000 lines); the interpreter's console input is "\f defs"
set -eu
dir=$1

# numbers FIRST LAST: the numbers FIRST to LAST, 150 to a line (at most 750
# characters a line).
numbers() {
  awk -v first="$1" -v last="$2" 'BEGIN {
    for (i = first; i <= last; i++) {
      printf "%d%s", i, ((i - first + 1) % 150 == 0 || i == last) ? "\n" : " "
    }
  }'
}

# lists COUNT SIZE OPEN CLOSE: COUNT quoted lists of SIZE numbers, each
# between the lines OPEN and CLOSE.
lists() {
  n=0
  while [ "$n" -lt "$1" ]; do
    echo "$3"
    numbers $((n * $2 + 1)) $(((n + 1) * $2))
    echo "$4"
    n=$((n + 1))
  done
}

reads() {  # NAME COUNT SIZE
  lists "$2" "$3" "'(" ")" > "$dir/$1.lisp"
  { lists "$2" "$3" "(println '(" "))"; echo "(bye)"; } > "$dir/$1.l"
  { lists "$2" "$3" "(println '(" "))"; echo "(exit)"; } > "$dir/$1.lsp"
  lists "$2" "$3" "(display '(" ")) (newline)" > "$dir/$1.scm"
}
reads read9000 1 9000
reads read9x1000 9 1000

# defs FORMAT-OF-DEFINITION FORMAT-OF-CALL: 250 definitions d1..d250 that add
# their number to their argument, each followed by three calls of it and of
# two earlier ones.
defs() {
  awk -v def="$1" -v call="$2" 'BEGIN {
    for (i = 1; i <= 250; i++) {
      printf def "\n", i, i
      printf call "\n", i, 1
      printf call "\n", int(i / 2) + 1, i
      printf call "\n", int(i / 3) + 1, 2
    }
  }'
}
printf '\\f defs\n' > "$dir/load.lisp"
defs '(setq d%d (lambda (x) (+ x %d)))' '(d%d %d)' > "$dir/defs.lisp"
{ defs '(de d%d (X) (+ X %d))' '(println (d%d %d))'; echo "(bye)"; } \
  > "$dir/load.l"
{ defs '(define (d%d x) (+ x %d))' '(println (d%d %d))'; echo "(exit)"; } \
  > "$dir/load.lsp"
defs '(define (d%d x) (+ x %d))' '(display (d%d %d)) (newline)' \
  > "$dir/load.scm"
