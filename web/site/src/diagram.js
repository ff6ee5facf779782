// Box-and-pointer pictures of values, drawn from the interpreter's own
// store: each pair of the value is one two-part box with its store index,
// its first element on the left and its rest on the right; a number or a
// name is written in its half, nil is the usual slash, and a pair is an
// arrow to that pair's box.  Every pair is drawn once, however often it is
// reached, so shared structure shows as several arrows to one box and a
// pair reached again on the way as an arrow back.  Graphviz lays the boxes
// out (diagram_layout.js): rests run along a row, first elements down.
//
// Each picture has its text beside it: the printed form, and how many
// pairs it holds and how many of them are reached more than once.

import { word_class } from "./diagram_store.js";

// Pairs drawn at most: a value of more is drawn in part, as its text says.
const max_drawn = 3000;
// Characters of a name or number written in a box.
const max_atom = 14;
// Pictures kept for the values drawn last, so that stepping back and forth
// over one value lays it out once.
const pictures_kept = 32;
// What stands for nil in a label, turned into the slash once drawn.
const nil_mark = "\uE000";

let engine = null;

// Graphviz, loaded the first time it is needed.
function layout_engine() {
  if (engine === null) {
    engine = new Promise((ready, failed) => {
      const script = document.createElement("script");
      script.src = "layout.js";
      script.onload = () => window.lisp_layout().then(ready, failed);
      script.onerror = () => failed(new Error("layout.js could not be loaded"));
      document.head.append(script);
    });
    engine.catch(() => { engine = null; });
  }
  return engine;
}

function escape_html(text) {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;");
}

// The pairs reached from word, each once, in the order first reached
// (first elements before rests): index -> { first, rest } with the words,
// and how many times each is reached.
export function pairs_of(view, word, limit = max_drawn) {
  const pairs = new Map();
  const reached = new Map();
  const stack = [word];
  let cut = false;
  while (stack.length > 0) {
    const w = stack.pop();
    if (view.class_of(w) !== word_class.pair) continue;
    const index = view.pair_index(w);
    reached.set(index, (reached.get(index) ?? 0) + 1);
    if (pairs.has(index)) continue;
    if (pairs.size >= limit) {
      cut = true;
      continue;
    }
    const first = view.first(index);
    const rest = view.rest(index);
    pairs.set(index, { first, rest });
    stack.push(rest, first);
  }
  let shared = 0;
  for (const count of reached.values()) if (count > 1) shared += 1;
  return { pairs, shared, cut };
}

// One half of a box: the text of an atom, or a dot where an arrow starts.
function half(view, word, port) {
  const kind = view.class_of(word);
  let text;
  if (kind === word_class.pair) text = "•";
  else if (kind === word_class.nil) text = nil_mark;
  else {
    text = view.atom_text(word);
    if (text.length > max_atom) text = text.slice(0, max_atom - 1) + "…";
  }
  return `<td port="${port}" width="26" height="22">${escape_html(text)}</td>`;
}

// The graph in Graphviz's language.  A rest that is a pair puts the two
// boxes in one row.
function graph_of(view, pairs) {
  const lines = [
    "digraph value {",
    'graph [rankdir=TB nodesep=0.25 ranksep=0.35 bgcolor="transparent"];',
    // Graphviz measures text by Courier's widths, which the page's
    // monospace font shares, whatever font it is.
    'node [shape=plaintext fontname="Courier" fontsize=11 margin=0];',
    "edge [arrowsize=0.6 tailclip=false];",
  ];
  const row = new Map();  // index -> the first pair of its row
  const root = (i) => {
    while (row.get(i) !== i) i = row.get(i);
    return i;
  };
  for (const index of pairs.keys()) row.set(index, index);
  const edges = [];
  for (const [index, { first, rest }] of pairs) {
    lines.push(`p${index} [id="pair-${index}" class="pair" label=<<table border="0" ` +
      'cellborder="1" cellspacing="0" cellpadding="2"><tr><td colspan="2" border="0">' +
      `<font point-size="8">${index}</font></td></tr><tr>${half(view, first, "a")}` +
      `${half(view, rest, "d")}</tr></table>>];`);
    if (view.class_of(first) === word_class.pair) {
      const target = view.pair_index(first);
      if (pairs.has(target)) edges.push(`p${index}:a:c -> p${target}:n;`);
    }
    if (view.class_of(rest) === word_class.pair) {
      const target = view.pair_index(rest);
      if (pairs.has(target)) {
        edges.push(`p${index}:d:c -> p${target}:w;`);
        const a = root(index);
        const b = root(target);
        if (a !== b) row.set(b, a);
      }
    }
  }
  const rows = new Map();
  for (const index of pairs.keys()) {
    const r = root(index);
    if (!rows.has(r)) rows.set(r, []);
    rows.get(r).push(index);
  }
  for (const members of rows.values()) {
    if (members.length > 1) lines.push(`{rank=same; ${members.map((i) => "p" + i).join("; ")};}`);
  }
  lines.push(...edges, "}");
  return lines.join("\n");
}

// Graphviz's picture made fit for the page: each box carries its store
// index as data-pair, nil's half its slash, and the colours follow the page's.
function finish_svg(svg) {
  svg.classList.add("diagram-svg");
  for (const g of svg.querySelectorAll("g.pair")) {
    g.dataset.pair = g.id.replace(/^pair-/, "");
    g.removeAttribute("id");
    const title = g.querySelector("title");
    if (title !== null) title.textContent = `pair ${g.dataset.pair}`;
  }
  for (const text of svg.querySelectorAll("text")) {
    if (text.textContent !== nil_mark) continue;
    const box = text.previousElementSibling;
    if (box === null || box.tagName !== "polygon") continue;
    const points = box.getAttribute("points").trim().split(/\s+/)
      .map((p) => p.split(",").map(Number));
    const xs = points.map((p) => p[0]);
    const ys = points.map((p) => p[1]);
    const line = document.createElementNS("http://www.w3.org/2000/svg", "line");
    line.setAttribute("x1", Math.min(...xs));
    line.setAttribute("y1", Math.max(...ys));
    line.setAttribute("x2", Math.max(...xs));
    line.setAttribute("y2", Math.min(...ys));
    line.setAttribute("class", "nil");
    text.replaceWith(line);
  }
  for (const g of svg.querySelectorAll("g.edge")) {
    const title = g.querySelector("title");
    if (title !== null) title.remove();
  }
  const top = svg.querySelector("g.graph > title");
  if (top !== null) top.remove();
}

// The text that says what a picture shows.
export function describe(view, word, found) {
  const printed = view.printed(word);
  const n = found.pairs.size;
  if (n === 0) return `${printed}: no pairs, nothing to draw.`;
  const holds = `${n.toLocaleString("en")} ${n === 1 ? "pair" : "pairs"}`;
  const shares = found.shared === 0 ? "none of them shared"
    : `${found.shared.toLocaleString("en")} of them shared (reached more than once)`;
  const cut = found.cut ? `; only the first ${max_drawn.toLocaleString("en")} are drawn` : "";
  return `${printed} — ${holds}, ${shares}${cut}.`;
}

let drawing = 0;

// Draws the value word of the store view into the element diagram, and its
// text into caption.  A later call overtakes one still laying out.
export async function draw(view, word, diagram, caption) {
  const mine = ++drawing;
  const found = pairs_of(view, word);
  const text = describe(view, word, found);
  caption.textContent = text;
  diagram.dataset.value = view.printed(word);
  if (found.pairs.size === 0) {
    diagram.replaceChildren();
    diagram.dataset.pairs = "0";
    return;
  }
  const drawn = view.pictures.get(word);
  if (drawn !== undefined) {
    diagram.replaceChildren(drawn);
    diagram.dataset.pairs = String(found.pairs.size);
    return;
  }
  diagram.setAttribute("aria-busy", "true");
  try {
    const viz = await layout_engine();
    if (mine !== drawing) return;
    const started = performance.now();
    const svg = viz.renderSVGElement(graph_of(view, found.pairs));
    finish_svg(svg);
    svg.setAttribute("role", "img");
    svg.setAttribute("aria-label", text);
    if (view.pictures.size >= pictures_kept) view.pictures.clear();
    view.pictures.set(word, svg);
    diagram.replaceChildren(svg);
    diagram.dataset.pairs = String(found.pairs.size);
    diagram.dataset.ms = String(Math.round(performance.now() - started));
  } catch (error) {
    if (mine === drawing) caption.textContent = `${text} (The picture could not be drawn: ${error.message}.)`;
  } finally {
    if (mine === drawing) diagram.removeAttribute("aria-busy");
  }
}
