'use strict';
// Runs one of the programs, compiled to WebAssembly, on this process's own
// files, arguments and streams: the command line, the messages, the files
// written and the exit status are those of the native program.
const path = require('path');

module.exports = function run(program) {
  // Under node the module reads its .wasm beside it from disk; where node
  // has fetch (18 and later) the module's loader would take the file's
  // name for a URL and fetch it instead.
  delete globalThis.fetch;
  require(path.join(__dirname, '..', 'lib', program + '.js'));
};
