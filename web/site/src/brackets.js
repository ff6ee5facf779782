// The brackets of a file that the reader will never pair, as it reads a
// load file: a line whose first character is ";" is skipped; an
// expression that ends on its line leaves the rest of that line unread;
// a ")" where an expression must begin is an error of its own, and the
// reading goes on after it; a "(" still open at the end of the file is
// where an expression began that the file never finishes, and every line
// after it is read as part of it.
//
// unmatched(text) gives the offsets of those brackets, in order, with the
// kind of each: { at, ch: "(" or ")" }.

export function unmatched(text) {
  const found = [];
  const open = [];  // offsets of the "(" not yet closed
  let at = 0;
  for (const line of text.split("\n")) {
    const start = at;
    at += line.length + 1;
    if (line.startsWith(";")) continue;
    for (let i = 0; i < line.length; i += 1) {
      const ch = line[i];
      if (ch === "(") {
        open.push(start + i);
      } else if (ch === ")") {
        if (open.length === 0) {
          found.push({ at: start + i, ch });
          continue;
        }
        open.pop();
        if (open.length === 0) break;  // the rest of the line is not read
      } else if (open.length === 0 && !/[\s'.]/.test(ch)) {
        break;  // a name or a number is the line's whole expression
      }
    }
  }
  for (const o of open) found.push({ at: o, ch: "(" });
  return found.sort((a, b) => a.at - b.at);
}

// The 1-based line of offset in text.
export function line_of(text, offset) {
  let line = 1;
  for (let i = text.indexOf("\n"); i >= 0 && i < offset; i = text.indexOf("\n", i + 1)) line += 1;
  return line;
}
