#!/bin/sh
# Runs every example session of the manual page, the README and the
# tutorial, and compares what the program writes with what the document
# shows.
#
#   run.sh LISP SOURCE
#
# A session is an example block whose first line begins with the prompt
# "lisp> ": a .EX/.EE block in SOURCE/man/lisp.1, a ``` block in
# SOURCE/README.md and SOURCE/docs/tutorial.md.  In it the text after each prompt is a line of input
# and every other line is output, exactly as piped input shows:
#
#   lisp> (+ 1
#   lisp> 2)
#   3
#
# is the input "(+ 1\n2)\n" and the output "lisp> lisp> 3\n".  Input ends
# after the last line, where the program writes one more prompt; a block
# may show that prompt as a last bare "lisp> " line.  A block whose last
# line is a fatal stop's message shows the end of the program instead.  In
# the manual page the escapes \e \- \& \(aq \(dq stand for \ - (nothing) '
# and "; any other escape, or a request, inside a session is a fault of
# the page.  A prompt outside an example block, or in a block that does not
# begin with one, is a fault too, and so is a document without any session.
#
# A summary table, a table whose last two columns are headed "example"
# and "value" (a tbl table in the manual page, a pipe table in Markdown),
# becomes one session too: each row's example is a line of input, its
# value the line printed.  In Markdown both cells are `code`.
#
# In Markdown a session may stand inside a folded part, <details> ...
# </details>, as the answers to exercises do: it runs like any other, and
# a folded part without a session is a fault, so that no answer goes
# untried.  A block right after the line "<!-- file: NAME -->" is no
# session but the text of the load file NAME, which the sessions of every
# document can load.
#
# Each session becomes a case of the transcript runner, named after its
# document and the line where the block begins, and runs in a fresh
# folder.  For the Markdown documents it is laid out as the top of the
# source tree, where tools/run.sh starts the program: the example load
# files in examples/, and the documents' own load files.  For the manual
# page it is the examples' own folder, which its session loads from.  The exit status must be 1 (the
# end of input or a fatal stop), standard error must stay empty.  Then
# piped_test.py checks what the tutorial says that no session shows: exit
# statuses, a last line without its line break, SIGINT, when the pairs
# run out.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/man/cases" "$work/man/files" "$work/md/cases" \
  "$work/md/files/examples"
cp "$source"/examples/*.lisp "$work/man/files/"
cp "$source"/examples/*.lisp "$work/md/files/examples/"

# extract FORMAT FILE: writes the sessions of FILE into $work/FORMAT/cases,
# its load files into $work/FORMAT/files.
extract() {
  awk -v format="$1" -v doc="$(basename "$2")" -v cases="$work/$1/cases" \
      -v files="$work/$1/files" '
    function fault(message) {
      printf "FAIL %s:%d: %s\n", doc, FNR, message
      failed = 1
      exit 1
    }
    # The text a line of the manual page shows.
    function unescape(line,    out, c, name) {
      out = ""
      while (line != "") {
        c = substr(line, 1, 1)
        line = substr(line, 2)
        if (c != "\\") { out = out c; continue }
        c = substr(line, 1, 1)
        line = substr(line, 2)
        if (c == "e") out = out "\\"
        else if (c == "-") out = out "-"
        else if (c == "&") out = out ""
        else if (c == "(") {
          name = substr(line, 1, 2)
          line = substr(line, 3)
          if (name == "aq") out = out "\047"
          else if (name == "dq") out = out "\""
          else fault("escape \\(" name " in a session")
        } else fault("escape \\" c " in a session")
      }
      return out
    }
    function is_prompt(line) {
      return line == "lisp>" || substr(line, 1, 6) == "lisp> "
    }
    function begin_block() {
      inside = 1; n = 0; start = FNR
      file = pending_file
      pending_file = ""
    }
    # A load file of the documents: its lines as they stand.
    function end_file(    i, path) {
      if (n > 0 && is_prompt(lines[1])) fault("a load file that begins with a prompt")
      path = files "/" file
      for (i = 1; i <= n; i++) print lines[i] > path
      close(path)
      file = ""
    }
    function end_block(    i, line, input, output, last, bare, name) {
      inside = 0
      if (file != "") { end_file(); return }
      if (n == 0 || !is_prompt(lines[1])) {
        for (i = 1; i <= n; i++) {
          if (is_prompt(lines[i])) fault("a block with a prompt that does not begin with one")
        }
        return
      }
      input = ""
      output = ""
      last = lines[n]
      bare = last == "lisp>" || last == "lisp> "
      for (i = 1; i <= n; i++) {
        line = lines[i]
        if (is_prompt(line)) {
          output = output "lisp> "
          if (!(bare && i == n)) input = input substr(line, 7) "\n"
        } else {
          output = output line "\n"
        }
      }
      if (!bare && last != "No memory" && last != "Symbol overflow") {
        output = output "lisp> "
      }
      name = cases "/" doc "-" start
      printf "%s", input > (name ".in")
      printf "%s", output > (name ".out")
      close(name ".in")
      close(name ".out")
      sessions++
    }
    # The cells of a summary row, the example and the value, as input and
    # output of the table'"'"'s session.
    function summary_row(example, value) {
      if (format == "md") {
        if (example !~ /^`.*`$/ || value !~ /^`.*`$/) fault("a summary row without `example` and `value`")
        example = substr(example, 2, length(example) - 2)
        value = substr(value, 2, length(value) - 2)
      } else {
        example = unescape(example)
        value = unescape(value)
      }
      table_in = table_in example "\n"
      table_out = table_out "lisp> " value "\n"
      rows++
    }
    function end_table(    name) {
      if (rows > 0) {
        name = cases "/" doc "-" table_start
        printf "%s", table_in > (name ".in")
        printf "%s", table_out "lisp> " > (name ".out")
        close(name ".in")
        close(name ".out")
        sessions++
      }
      summary = 0
      rows = 0
      table_in = ""
      table_out = ""
    }
    function trim(text) {
      sub(/^[ \t]+/, "", text)
      sub(/[ \t]+$/, "", text)
      return text
    }
    # Markdown: a row is | a | b | ... |.
    format == "md" && !inside && /^\|/ {
      cells = split($0, cell, "|")
      example = trim(cell[cells - 2])
      value = trim(cell[cells - 1])
      if (!summary && example == "example" && value == "value") {
        summary = 1
        table_start = FNR
      } else if (summary && example !~ /^[-:]+$/) {
        summary_row(example, value)
      }
      next
    }
    format == "md" && summary { end_table() }
    # The manual page: tbl rows of tab-separated cells, a T{ ... T} cell
    # spanning lines.
    format == "man" && $0 == ".TS" { table = 1; row = ""; next }
    format == "man" && $0 == ".TE" { end_table(); table = 0; next }
    format == "man" && table {
      if (open_cell) {
        if (substr($0, 1, 2) == "T}") {
          open_cell = 0
          row = row substr($0, 3)
        } else {
          row = row " " $0
        }
      } else if ($0 !~ /^[._]/ && $0 ~ /\t/) {
        row = $0
      } else {
        next
      }
      if (row ~ /T\{$/) {
        open_cell = 1
        row = substr(row, 1, length(row) - 2)
        next
      }
      if (open_cell) next
      cells = split(row, cell, "\t")
      row = ""
      if (cells < 2) next
      example = cell[cells - 1]
      value = cell[cells]
      if (!summary && example == "example" && value == "value") {
        summary = 1
        table_start = FNR
      } else if (summary) {
        summary_row(example, value)
      }
      next
    }
    format == "man" && $0 == ".EX" { begin_block(); next }
    format == "man" && $0 == ".EE" { end_block(); next }
    format == "md" && pending_file != "" && !/^```/ {
      fault("no block after the name of a load file")
    }
    format == "md" && /^```/ { if (inside) end_block(); else begin_block(); next }
    format == "md" && !inside && /^<!-- file: [A-Za-z0-9_.-]+ -->$/ {
      pending_file = $3
      next
    }
    format == "md" && !inside && /^<details>/ {
      if (folded) fault("a folded part inside another")
      folded = 1; folded_start = FNR; folded_sessions = sessions
      next
    }
    format == "md" && !inside && /^<\/details>/ {
      if (!folded) fault("</details> without <details>")
      if (sessions == folded_sessions) fault("a folded part without a session")
      folded = 0
      next
    }
    !inside && $0 ~ /^[ \t]*lisp>/ { fault("a prompt outside an example block") }
    inside {
      line = $0
      if (format == "man") {
        if (line ~ /^[.\047]/) {
          if (n > 0 && is_prompt(lines[1])) fault("a request inside a session")
        } else {
          line = unescape(line)
        }
      }
      lines[++n] = line
    }
    END {
      if (failed) exit 1
      end_table()
      if (inside) fault("an example block without its end")
      if (folded) fault("<details> without </details>")
      if (sessions == 0) fault("no example session")
    }
  ' "$2"
}

if ! extract man "$source/man/lisp.1" || ! extract md "$source/README.md" ||
    ! extract md "$source/docs/tutorial.md"; then
  echo "0 passed, 1 failed"
  exit 1
fi
status=0
"$here/../transcripts/run.sh" "$1" "$work/man" || status=1
"$here/../transcripts/run.sh" "$1" "$work/md" || status=1
python3 "$here/piped_test.py" "$1" || status=1
exit "$status"
