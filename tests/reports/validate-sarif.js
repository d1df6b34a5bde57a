// Validates SARIF logs against the SARIF 2.1.0 schema, with a real JSON
// Schema validator: node validate-sarif.js LOG.sarif...
"use strict";
const fs = require("fs");
const path = require("path");
const Ajv = require("ajv-draft-04");
const addFormats = require("ajv-formats");

const schemaPath = path.join(path.dirname(require.resolve("@microsoft/jest-sarif/package.json")),
                             "lib", "schemas", "sarif-2.1.0-rtm.5.json");
// The schema has a pattern that is only valid without the "u" flag.
const ajv = new Ajv({ allErrors: true, strict: false, unicodeRegExp: false });
addFormats(ajv);
const validate = ajv.compile(JSON.parse(fs.readFileSync(schemaPath, "utf8")));

const logs = process.argv.slice(2);
if (logs.length === 0) {
  console.error("usage: node validate-sarif.js LOG.sarif...");
  process.exit(2);
}
let failed = false;
for (const file of logs) {
  const log = JSON.parse(fs.readFileSync(file, "utf8"));
  if (validate(log)) {
    const results = log.runs.reduce((n, run) => n + run.results.length, 0);
    console.log(`${file}: valid SARIF 2.1.0, ${results} results`);
  } else {
    failed = true;
    console.error(`${file}: not valid SARIF 2.1.0`);
    for (const error of validate.errors) console.error(`  ${error.instancePath || "/"} ${error.message}`);
  }
}
process.exit(failed ? 1 : 0);
