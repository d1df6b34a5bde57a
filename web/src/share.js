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
