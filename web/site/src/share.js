// Links that carry the editor's files, and the console's lines if asked,
// in the address's fragment: deflated (raw deflate, as the browser's
// CompressionStream makes it) and written in base64url.  The fragment never
// leaves the browser, so sharing needs no server.
//
// What a link holds: { v: 1, files: { name: text }, open: name, lines: [...] }.

const marker = "#share=";
// The most a link may unpack to: more than the browser keeps for a page's
// files, and far short of what would make the page slow.
const largest = 8 << 20;

// bytes, through a compression stream, stopping past the largest size.
async function through(stream, bytes) {
  const reader = new Blob([bytes]).stream().pipeThrough(stream).getReader();
  const chunks = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.length;
    if (size > largest) {
      reader.cancel();
      throw new Error("the link holds more than the page can keep");
    }
    chunks.push(value);
  }
  const out = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}

function to_base64url(bytes) {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(text).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function from_base64url(text) {
  const plain = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
  const bytes = new Uint8Array(plain.length);
  for (let i = 0; i < plain.length; i += 1) bytes[i] = plain.charCodeAt(i);
  return bytes;
}

// The address of a link that holds content.
export async function share_link(content) {
  const json = new TextEncoder().encode(JSON.stringify({ v: 1, ...content }));
  const packed = await through(new CompressionStream("deflate-raw"), json);
  return location.href.split("#")[0] + marker + to_base64url(packed);
}

// What the address's fragment holds, or null when it holds no link; a
// link that cannot be read throws.
export async function shared_content() {
  if (!location.hash.startsWith(marker)) return null;
  const bytes = from_base64url(location.hash.slice(marker.length));
  const json = await through(new DecompressionStream("deflate-raw"), bytes);
  const content = JSON.parse(new TextDecoder().decode(json));
  const files = content.files;
  if (typeof files !== "object" || files === null ||
      !Object.values(files).every((t) => typeof t === "string")) {
    throw new Error("the link holds no files");
  }
  const lines = Array.isArray(content.lines)
    ? content.lines.filter((l) => typeof l === "string") : [];
  return { files, open: typeof content.open === "string" ? content.open : null, lines };
}

export function holds_link() {
  return location.hash.startsWith(marker);
}

// Takes the link out of the address, once its files are in the editor: a
// reload then keeps what has been typed since.
export function forget_link() {
  if (holds_link()) history.replaceState(null, "", location.href.split("#")[0]);
}
