// A script kept in the page's address: deflated and in base64url after
// the '#', with the two prefixes, so that a link shares all three.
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

export async function encodeShared({ source, execPrefix, outputPrefix }) {
  const packed = await pipe(new TextEncoder().encode(source), new CompressionStream('deflate-raw'));
  const params = new URLSearchParams({ s: toBase64Url(packed), e: execPrefix, o: outputPrefix });
  return '#' + params.toString();
}

// The shared script of a '#...' address; null where the address shares
// none, and { broken: true } where it shares one that cannot be read (a
// link cut short when it was copied, say).
export async function decodeShared(hash) {
  const params = new URLSearchParams(hash.replace(/^#/, ''));
  if (!params.has('s')) return null;
  try {
    const bytes = await pipe(fromBase64Url(params.get('s')), new DecompressionStream('deflate-raw'));
    const source = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    return { source, execPrefix: params.get('e') || '', outputPrefix: params.get('o') || '' };
  } catch (e) {
    return { broken: true };
  }
}
