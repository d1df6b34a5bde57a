// Validates GitLab Code Quality reports against the fields GitLab's
// documentation requires, with a real JSON Schema validator, and holds that
// each finding's fingerprint is its own: node validate-gitlab.js REPORT...
"use strict";
const fs = require("fs");
const path = require("path");
const Ajv = require("ajv");

const ajv = new Ajv({ allErrors: true, strict: false });
const validate = ajv.compile(JSON.parse(fs.readFileSync(path.join(__dirname, "gitlab-code-quality.schema.json"), "utf8")));

const reports = process.argv.slice(2);
if (reports.length === 0) {
  console.error("usage: node validate-gitlab.js REPORT...");
  process.exit(2);
}
let failed = false;
for (const file of reports) {
  const issues = JSON.parse(fs.readFileSync(file, "utf8"));
  if (!validate(issues)) {
    failed = true;
    console.error(`${file}: not a valid Code Quality report`);
    for (const error of validate.errors) console.error(`  ${error.instancePath || "/"} ${error.message}`);
    continue;
  }
  const fingerprints = new Set(issues.map((issue) => issue.fingerprint));
  if (fingerprints.size !== issues.length) {
    failed = true;
    console.error(`${file}: ${issues.length - fingerprints.size} fingerprints stand for more than one finding`);
    continue;
  }
  console.log(`${file}: valid Code Quality report, ${issues.length} issues`);
}
process.exit(failed ? 1 : 0);
