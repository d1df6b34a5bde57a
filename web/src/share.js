// The scripts kept in the page's address: each deflated and in base64url
// after the '#', with the two prefixes, so that a link shares them all.
'use strict';

async function pipe(bytes, stream) {
  return new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(stream)).arrayBuffer());
}

function toBase64Url(bytes) {
  let text = '';
  for (const b of bytes) text += String.fromCharCode(b);
  return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
  const plain = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(plain, (c) => c.charCodeAt(0));
}

// A script's name as the page takes it: a file name of its own, with no
// folder, which every link and visit is held to.
export const validName = (name) => typeof name === 'string' && name !== '' && !/[\\/]/.test(name)
  && name !== '.' && name !== '..';

// The keys the page keeps the scripts under: the first script's text
// under the key a single script has always been kept by, and beside it the
// names, the other scripts and the one shown.
export const storageKey = 'blockcfg-playground-script';
export const scriptsKey = 'blockcfg-playground-scripts';

// What the last visit kept ({ scripts: [{ name, source }], current }), or
// null: every script where the two keys agree, else the one script of the
// first key (kept by a page that held one script; its name null).
export function keptScripts() {
  try {
    const first = localStorage.getItem(storageKey);
    if (first === null) return null;
    const all = JSON.parse(localStorage.getItem(scriptsKey) || 'null');
    if (all && Array.isArray(all.names) && Array.isArray(all.others) && all.names.length === all.others.length + 1
      && all.firstLength === first.length && all.others.every((t) => typeof t === 'string')) {
      const sources = [first, ...all.others];
      return { scripts: all.names.map((name, i) => ({ name, source: sources[i] })), current: all.current };
    }
    return { scripts: [{ name: null, source: first }], current: 0 };
  } catch (e) {
    return null;
  }
}

const pack = async (text) => toBase64Url(await pipe(new TextEncoder().encode(text), new CompressionStream('deflate-raw')));
const unpack = async (text) => new TextDecoder('utf-8', { fatal: true })
  .decode(await pipe(fromBase64Url(text), new DecompressionStream('deflate-raw')));

// One script as the page has always shared it (`s`, the script); several,
// or one named otherwise than the page's first, each with its name (`n`)
// before it.
export async function encodeShared({ scripts, execPrefix, outputPrefix }) {
  const params = new URLSearchParams();
  const named = scripts.length > 1 || scripts[0].name !== 'demo.src';
  for (const { name, source } of scripts) {
    if (named) params.append('n', name);
    params.append('s', await pack(source));
  }
  params.append('e', execPrefix);
  params.append('o', outputPrefix);
  return '#' + params.toString();
}

// The shared scripts of a '#...' address ({ scripts: [{ name, source }],
// source: the first's text, execPrefix, outputPrefix }, a name null where
// the link gives none); null where the address shares none, and
// { broken: true } where it shares some that cannot be read (a link cut
// short when it was copied, say).
export async function decodeShared(hash) {
  const params = new URLSearchParams(hash.replace(/^#/, ''));
  if (!params.has('s')) return null;
  try {
    const names = params.getAll('n');
    const texts = params.getAll('s');
    if (names.length > 0 && names.length !== texts.length) throw new Error('names and scripts do not pair');
    const scripts = [];
    for (const [i, text] of texts.entries()) scripts.push({ name: names[i] || null, source: await unpack(text) });
    return { scripts, current: 0, source: scripts[0].source, execPrefix: params.get('e') || '', outputPrefix: params.get('o') || '' };
  } catch (e) {
    return { broken: true };
  }
}
