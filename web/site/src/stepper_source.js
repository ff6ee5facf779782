// Where a form came from: its text in the console line that was stepped,
// in an earlier console line, or in a file of the editor, found by reading
// those texts as the reader does (quote marks as (quote ...), blanks and
// comments between the tokens) and looking for the form's printed tokens.
// The first text that holds them is taken, the stepped line first.

const token_pattern = /;[^\n]*|\s+|\(|\)|'|[^\s()';]+/g;

// The tokens of text with where each starts and ends; a quote mark and the
// expression after it become the tokens of (quote ...).
function tokens_of(text) {
  const raw = [];
  for (const m of text.matchAll(token_pattern)) {
    const t = m[0];
    if (t[0] === ";" || /^\s/.test(t)) continue;
    raw.push({ t, start: m.index, end: m.index + t.length });
  }
  const out = [];
  let at = 0;
  // One expression from raw[at], its tokens pushed to out.
  const datum = () => {
    if (at >= raw.length) return;
    const token = raw[at];
    if (token.t === "'") {
      at += 1;
      out.push({ t: "(", start: token.start, end: token.end });
      out.push({ t: "quote", start: token.start, end: token.end });
      const from = out.length;
      datum();
      const last = out.length > from ? out[out.length - 1].end : token.end;
      out.push({ t: ")", start: last, end: last });
      return;
    }
    if (token.t === "(") {
      out.push(token);
      at += 1;
      while (at < raw.length && raw[at].t !== ")") datum();
      if (at < raw.length) out.push(raw[at++]);
      return;
    }
    out.push(token);
    at += 1;
  };
  while (at < raw.length) datum();
  return out;
}

const cache = new Map();

function cached_tokens(text) {
  let tokens = cache.get(text);
  if (tokens === undefined) {
    if (cache.size > 200) cache.clear();
    tokens = tokens_of(text);
    cache.set(text, tokens);
  }
  return tokens;
}

// The place of the printed form in the first of sources ([{ name, text }],
// each looked through from its character from, if it has one, on) that
// holds it: { source, start, end } in characters, or null.
export function find_source(printed, sources) {
  const wanted = tokens_of(printed).map((t) => t.t);
  if (wanted.length === 0) return null;
  for (const source of sources) {
    const tokens = cached_tokens(source.text);
    const first = source.from === undefined ? 0 : tokens.findIndex((t) => t.start >= source.from);
    if (first < 0) continue;
    for (let i = first; i + wanted.length <= tokens.length; i += 1) {
      let j = 0;
      while (j < wanted.length && tokens[i + j].t === wanted[j]) j += 1;
      if (j === wanted.length) {
        return { source, start: tokens[i].start, end: tokens[i + wanted.length - 1].end };
      }
    }
  }
  return null;
}

// The place of the printed form inside the place outer, the first one
// there after outer's first token (an argument is no operator), or null.
export function find_within(printed, outer) {
  const wanted = tokens_of(printed).map((t) => t.t);
  const tokens = cached_tokens(outer.source.text);
  const first = tokens.findIndex((t) => t.start >= outer.start);
  if (first < 0 || wanted.length === 0) return null;
  for (let i = first + 2; i + wanted.length <= tokens.length && tokens[i].end <= outer.end; i += 1) {
    let j = 0;
    while (j < wanted.length && tokens[i + j].t === wanted[j]) j += 1;
    if (j === wanted.length) {
      return { source: outer.source, start: tokens[i].start, end: tokens[i + wanted.length - 1].end };
    }
  }
  return null;
}

// Shows the place in element: the name of the source, and its lines that
// hold the form, with the form marked.
export function show_source(element, place) {
  element.replaceChildren();
  if (place === null) {
    element.hidden = true;
    return;
  }
  element.hidden = false;
  const { source, start, end } = place;
  const text = source.text;
  const line_start = text.lastIndexOf("\n", start - 1) + 1;
  let line_end = text.indexOf("\n", end);
  if (line_end < 0) line_end = text.length;
  const line_number = text.slice(0, line_start).split("\n").length;
  const where = document.createElement("div");
  where.className = "step-where";
  where.textContent = source.file === undefined ? source.name
    : `${source.name}, line ${line_number}`;
  const pre = document.createElement("pre");
  const mark = document.createElement("mark");
  mark.textContent = text.slice(start, end);
  pre.append(text.slice(line_start, start), mark, text.slice(end, line_end));
  element.append(where, pre);
}
