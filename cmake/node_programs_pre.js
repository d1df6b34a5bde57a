// Run by node, a program reads its .wasm beside it from disk. Where node
// has fetch (18 and later), the loader would take the file's name for a
// URL and fetch it instead, and fail.
if (typeof process === 'object' && typeof process.versions === 'object' && process.versions.node) {
  delete globalThis.fetch;
}
