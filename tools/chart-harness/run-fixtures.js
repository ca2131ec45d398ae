#!/usr/bin/env node
'use strict';
// Checks the chart fixtures of src/charts/testdata against the chart scripts.
//
//   node tools/chart-harness/run-fixtures.js [--engine node|js102|all] [fixture.json ...]
//
// The node engine runs the scripts in a vm context with the prelude's
// globals only; js102 runs them in the SpiderMonkey 102 shell, the engine the
// program embeds. "all" (the default when js102 is on PATH) runs both.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const harness = require('./harness');

const TESTDATA = path.join(harness.REPO, 'src', 'charts', 'testdata');

function fixtureFiles(args) {
  if (args.length) return args.map((file) => path.resolve(file));
  return fs
    .readdirSync(TESTDATA)
    .filter((name) => name.endsWith('.json'))
    .sort()
    .map((name) => path.join(TESTDATA, name));
}

function loadCases(files) {
  const cases = [];
  for (const file of files) {
    const doc = JSON.parse(fs.readFileSync(file, 'utf8'));
    for (const entry of doc.cases) cases.push(Object.assign({ file: path.basename(file) }, entry));
  }
  return cases;
}

function caseOptions(entry) {
  return { from: entry.from, to: entry.to, granularity: entry.granularity, settings: entry.settings };
}

function payloadText(entry) {
  return hasOwn(entry, 'payloadText') ? entry.payloadText : JSON.stringify(entry.payload === undefined ? null : entry.payload);
}

function hasOwn(object, key) {
  return Object.prototype.hasOwnProperty.call(object, key);
}

// Result of one case: { ok: true, value } or { ok: false, error }.
function runNode(entry) {
  try {
    if (hasOwn(entry, 'chart')) {
      return { ok: true, value: JSON.parse(harness.build(entry.chart, payloadText(entry), caseOptions(entry))) };
    }
    return { ok: true, value: harness.evaluateJSON(entry.expression, caseOptions(entry)) };
  } catch (error) {
    return { ok: false, error: String(error && error.message ? error.message : error) };
  }
}

function runJs102(cases) {
  const sources = [harness.PRELUDE_PATH].concat(harness.SCRIPT_PATHS).map((file) => ({
    name: path.basename(file),
    text: fs.readFileSync(file, 'utf8'),
  }));
  const jobs = cases.map((entry) => {
    if (hasOwn(entry, 'chart')) {
      let valid = true;
      try {
        JSON.parse(payloadText(entry));
      } catch (error) {
        valid = false;
      }
      return { options: harness.optionsJSON(caseOptions(entry)), chart: String(entry.chart), payload: payloadText(entry), valid };
    }
    return { options: harness.optionsJSON(caseOptions(entry)), expression: `JSON.stringify((${entry.expression}))` };
  });
  const driver = `
var SOURCES = ${JSON.stringify(sources)};
var JOBS = ${JSON.stringify(jobs)};
var BUILD = ${JSON.stringify(harness.BUILD_EXPRESSION)};
for (var i = 0; i < JOBS.length; i++) {
  var job = JOBS[i];
  try {
    if (job.chart !== undefined && !job.valid) throw new Error('invalid chart payload');
    var g = newGlobal();
    g.tarnOptionsJSON = job.options;
    for (var s = 0; s < SOURCES.length; s++) evaluate(SOURCES[s].text, { global: g, fileName: SOURCES[s].name });
    var text;
    if (job.chart !== undefined) {
      g.tarnChartID = job.chart;
      g.tarnPayloadJSON = job.payload;
      text = evaluate(BUILD, { global: g });
    } else {
      text = evaluate(job.expression, { global: g });
    }
    print(JSON.stringify({ ok: true, text: text === undefined ? null : String(text) }));
  } catch (e) {
    var message = String(e);
    print(JSON.stringify({ ok: false, error: message.replace(/^[A-Za-z]*Error: /, '') }));
  }
}
`;
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tarn-charts-')), 'driver.js');
  fs.writeFileSync(file, driver);
  const run = spawnSync('js102', [file], { encoding: 'utf8', maxBuffer: 256 * 1024 * 1024 });
  fs.rmSync(path.dirname(file), { recursive: true, force: true });
  if (run.status !== 0) throw new Error(`js102 failed: ${run.stderr}`);
  const lines = run.stdout.split('\n').filter((line) => line.trim());
  if (lines.length !== cases.length) throw new Error(`js102 answered ${lines.length} of ${cases.length} cases: ${run.stderr}`);
  return lines.map((line) => {
    const answer = JSON.parse(line);
    if (!answer.ok) return answer;
    return { ok: true, value: answer.text === null ? undefined : JSON.parse(answer.text) };
  });
}

const TOLERANCE = 1e-9;

function numbersMatch(expected, actual) {
  if (expected === actual) return true;
  return Math.abs(expected - actual) <= TOLERANCE * Math.max(1, Math.abs(expected), Math.abs(actual));
}

// Every key of an expected object must match; arrays match in full length.
function mismatch(expected, actual, where) {
  if (expected === null || typeof expected !== 'object') {
    if (typeof expected === 'number' && typeof actual === 'number') {
      return numbersMatch(expected, actual) ? null : `${where}: expected ${expected}, got ${actual}`;
    }
    return expected === actual ? null : `${where}: expected ${JSON.stringify(expected)}, got ${JSON.stringify(actual)}`;
  }
  if (Array.isArray(expected)) {
    if (!Array.isArray(actual)) return `${where}: expected a list, got ${JSON.stringify(actual)}`;
    if (expected.length !== actual.length) {
      return `${where}: expected ${expected.length} entries, got ${actual.length}: ${JSON.stringify(actual)}`;
    }
    for (let i = 0; i < expected.length; i += 1) {
      const found = mismatch(expected[i], actual[i], `${where}[${i}]`);
      if (found) return found;
    }
    return null;
  }
  if (actual === null || typeof actual !== 'object' || Array.isArray(actual)) {
    return `${where}: expected an object, got ${JSON.stringify(actual)}`;
  }
  for (const key of Object.keys(expected)) {
    if (!hasOwn(actual, key)) return `${where}.${key}: missing`;
    const found = mismatch(expected[key], actual[key], `${where}.${key}`);
    if (found) return found;
  }
  return null;
}

function lookup(value, dotted) {
  let current = value;
  for (const part of dotted.split('.')) {
    if (current === null || typeof current !== 'object' || !hasOwn(current, part)) return { found: false };
    current = current[part];
  }
  return { found: true, value: current };
}

function check(entry, result) {
  if (hasOwn(entry, 'error')) {
    if (result.ok) return `expected the error ${JSON.stringify(entry.error)}, got a result`;
    return result.error.includes(entry.error) ? null : `expected the error ${JSON.stringify(entry.error)}, got ${JSON.stringify(result.error)}`;
  }
  if (!result.ok) return `failed: ${result.error}`;
  if (hasOwn(entry, 'expect')) {
    const found = mismatch(entry.expect, result.value, '$');
    if (found) return found;
  }
  for (const dotted of entry.absent || []) {
    if (lookup(result.value, dotted).found) return `$.${dotted}: expected to be absent`;
  }
  return null;
}

function main() {
  const args = process.argv.slice(2);
  let engine = null;
  const files = [];
  for (let i = 0; i < args.length; i += 1) {
    if (args[i] === '--engine') engine = args[(i += 1)];
    else if (args[i].startsWith('--engine=')) engine = args[i].slice('--engine='.length);
    else files.push(args[i]);
  }
  if (!engine) engine = spawnSync('js102', ['-e', '0']).status === 0 ? 'all' : 'node';
  const engines = engine === 'all' ? ['node', 'js102'] : [engine];
  const cases = loadCases(fixtureFiles(files));
  let failures = 0;
  for (const name of engines) {
    const results = name === 'js102' ? runJs102(cases) : cases.map(runNode);
    cases.forEach((entry, index) => {
      const problem = check(entry, results[index]);
      if (problem) {
        failures += 1;
        console.log(`FAIL [${name}] ${entry.file}: ${entry.name}\n  ${problem}`);
      }
    });
    console.log(`${name}: ${cases.length} cases checked`);
  }
  if (failures) {
    console.log(`${failures} failure(s)`);
    process.exit(1);
  }
}

main();
