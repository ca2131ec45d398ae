// How large tarn mcp's results are, driven by the official SDK client and
// by the MCP Inspector's command line against tarn-mock: the usual reads
// stay small, lists are cut at a row cap that says how to get more, paging
// with all stops at a byte cap without fetching further pages, and field
// selection keeps only what was asked for.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { dirname } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { TARN, Mock, privateEnv } from './support.mjs';

const INSPECTOR = new URL('./node_modules/@modelcontextprotocol/inspector-cli/build/index.js', import.meta.url).pathname;
const KB = 1024;
const project = { project: 'my-game' };

let mock;
let token;
let client;
const cleanups = [];

// The client has listed the tools, so it checks every structured result
// against its tool's output schema.
before(async () => {
  mock = await Mock.start();
  token = (await mock.newSession()).access_token;
  const world = privateEnv(mock, token);
  cleanups.push(world.cleanup);
  client = new Client({ name: 'tarn-size', version: '1.0.0' });
  await client.connect(new StdioClientTransport({ command: TARN, args: ['mcp'], env: world.env, stderr: 'pipe' }));
  await client.listTools();
});

after(async () => {
  await client.close();
  mock.stop();
  for (const cleanup of cleanups) cleanup();
});

// The bytes of a result as an agent's context receives them, less any image.
function resultBytes(result) {
  return Buffer.byteLength(JSON.stringify({ ...result, content: result.content.filter((c) => c.type !== 'image') }));
}
// The bytes of its text content.
function textBytes(result) {
  return result.content.filter((c) => c.type === 'text').reduce((n, c) => n + Buffer.byteLength(c.text), 0);
}

async function call(name, args) {
  const result = await client.callTool({ name, arguments: args });
  assert.equal(result.isError, false, `${name}: ${result.content.at(-1).text}`);
  return result;
}

// The Inspector's command line: one method against a fresh `tarn mcp`; its
// printed JSON. It finds its own package.json relative to the working
// directory, so it runs in its build folder.
const run = promisify(execFile);
async function inspector(...args) {
  const world = privateEnv(mock, token);
  cleanups.push(world.cleanup);
  const { stdout } = await run(process.execPath, [INSPECTOR, TARN, 'mcp', ...args],
    { env: world.env, cwd: dirname(INSPECTOR), maxBuffer: 16 * 1024 * 1024 });
  return JSON.parse(stdout);
}

test('the usual reads are small and nothing passes 64 KB unless asked', async () => {
  const { tools } = await client.listTools();
  assert.ok(JSON.stringify({ tools }).length < 16 * KB, 'the default listing fits in 16 KB');
  const week = { ...project, from: '2026-03-01', to: '2026-03-07' };
  for (const [name, args] of [['context', project], ['wishlists_history', { ...project, days: 7 }], ['chart', { ...week, id: 'reviews_daily' }]]) {
    const bytes = textBytes(await call(name, args));
    assert.ok(bytes < 4 * KB, `${name}: ${bytes} bytes`);
  }
  const longest = { ...project, days: 180 };
  for (const [name, args] of [['context', project], ['projects_list', {}], ['wishlists_summary', project],
    ['wishlists_history', longest], ['wishlists_geography', longest], ['steam_traffic', longest],
    ['socials_recent', longest], ['radar_mentions', longest], ['timeline', longest], ['data_status', project],
    ['reddit_summary', project], ['achievements', project], ['charts_list', {}], ['catalog_search', { words: 'list' }],
    ['catalog_call', { operation: 'reviews.list', ...project }]]) {
    const bytes = resultBytes(await call(name, args));
    assert.ok(bytes < 64 * KB, `${name}: ${bytes} bytes`);
  }
});

test('a row cap says what it left out, and max_rows fetches more', async () => {
  const { tools } = await client.listTools();
  const history = tools.find((t) => t.name === 'wishlists_history');
  assert.deepEqual(history.inputSchema.properties.max_rows, { type: 'integer', minimum: 1, maximum: 400, default: 50 });
  assert.notEqual(history.outputSchema.additionalProperties, false, 'the output schema allows the marker');

  const cut = await call('wishlists_history', { ...project, days: 180 });
  assert.equal(cut.structuredContent.data.rows.length, 50);
  const { truncated } = cut.structuredContent;
  assert.deepEqual({ ...truncated, message: undefined },
    { argument: 'max_rows', lists: ['data.rows'], returned: 50, total: 180, value: 180, message: undefined });
  assert.match(truncated.message, /max_rows=180/);

  const whole = await call('wishlists_history', { ...project, days: 180, [truncated.argument]: truncated.value });
  assert.equal(whole.structuredContent.data.rows.length, 180);
  assert.equal(whole.structuredContent.truncated, undefined);
  assert.deepEqual(whole.structuredContent.data.rows.slice(0, 50), cut.structuredContent.data.rows);
  // Larger than the full text is sent once: the text outlines it.
  assert.match(whole.content[0].text, /^The result is [\d,]+ bytes of JSON, sent as structured content only .*rows\[180\]/);

  const tooMany = await client.callTool({ name: 'wishlists_history', arguments: { ...project, max_rows: 401 } });
  assert.equal(tooMany.isError, true);
  assert.match(tooMany.content[0].text, /^invalid_input: argument "max_rows" must be at most 400/);

  // The Inspector's command line reads the same marker and fetches the rest.
  const inspected = await inspector('--method', 'tools/call', '--tool-name', 'wishlists_history',
    '--tool-arg', 'project=my-game', 'days=180');
  assert.equal(inspected.structuredContent.truncated.value, 180);
  const more = await inspector('--method', 'tools/call', '--tool-name', 'wishlists_history',
    '--tool-arg', 'project=my-game', 'days=180', `max_rows=${inspected.structuredContent.truncated.value}`);
  assert.equal(more.structuredContent.data.rows.length, 180);
});

test('paging with all stops at the byte cap without fetching further pages', async () => {
  await mock.reset();
  await mock.control('POST', '/__mock/settings', { reviews_total: 20000 });
  const reviewPages = async () => (await mock.requests()).filter((r) => r.path === '/api/reviews');

  const capped = await call('catalog_call', { operation: 'reviews.list', ...project, all: true });
  const { data, truncated } = capped.structuredContent;
  assert.equal(truncated.argument, 'max_bytes');
  assert.equal(truncated.total, 20000);
  assert.equal(truncated.returned, data.rows.length);
  assert.ok(truncated.bytes <= 256 * KB && truncated.bytes > 250 * KB, JSON.stringify(truncated));
  assert.deepEqual(truncated.resume, { offset: data.rows.length });
  assert.match(truncated.message, /^stopped gathering pages at max_bytes=262144 after \d+ pages: /);
  assert.equal(data.has_more, true);
  const fetched = (await reviewPages()).length;
  assert.equal(fetched, data.pagination.pages);
  assert.equal(fetched, Math.ceil(data.rows.length / 200), 'no page beyond the cap was fetched');
  assert.ok(resultBytes(capped) < 300 * KB, 'the rows are not repeated as text');
  assert.doesNotMatch(capped.content[0].text, /review 1/);

  // Going on from where it stopped, with a small cap.
  await mock.reset();
  await mock.control('POST', '/__mock/settings', { reviews_total: 20000 });
  const next = await call('catalog_call', {
    operation: 'reviews.list', ...project, all: true, max_bytes: 2048, query: truncated.resume });
  assert.equal(next.structuredContent.data.rows[0].id, data.rows.length);
  assert.ok(next.structuredContent.truncated.bytes <= 2048);
  assert.equal((await reviewPages()).length, 1);

  // Without all, the answer's rows are cut at the row cap.
  const page = await call('catalog_call', { operation: 'reviews.list', ...project, query: { limit: 120 } });
  assert.equal(page.structuredContent.data.rows.length, 50);
  assert.equal(page.structuredContent.truncated.total, 120);

  // The Inspector raises the cap explicitly.
  const raised = await inspector('--method', 'tools/call', '--tool-name', 'catalog_call', '--tool-arg',
    'operation=reviews.list', 'project=my-game', 'all=true', `max_bytes=${512 * 1024}`);
  assert.ok(raised.structuredContent.data.rows.length > 1.9 * data.rows.length);
  assert.equal(raised.structuredContent.truncated.argument, 'max_bytes');
  await mock.reset();
});

test('fields keep the asked paths of each row or of the document', async () => {
  const rows = await call('wishlists_history', { ...project, days: 7, fields: 'period,net' });
  assert.equal(rows.structuredContent.data.rows.length, 7);
  for (const row of rows.structuredContent.data.rows) assert.deepEqual(Object.keys(row), ['net', 'period']);
  assert.deepEqual(JSON.parse(rows.content[0].text), rows.structuredContent);

  const briefing = await call('context', { ...project, fields: 'summary,project.slug' });
  assert.deepEqual(Object.keys(briefing.structuredContent), ['project.slug', 'summary']);
  assert.equal(briefing.structuredContent['project.slug'], 'my-game');

  for (const [name, args, message] of [
    ['wishlists_history', { ...project, fields: 'period,nett' }, /unknown field "nett": no row of data\.rows has it; a row has additions, /],
    ['context', { ...project, fields: 'sumary' }, /field "sumary" not found; the result has contract, /],
    ['charts_list', { fields: 'id,' }, /holds an empty path/],
  ]) {
    const refused = await client.callTool({ name, arguments: args });
    assert.equal(refused.isError, true, name);
    assert.equal(refused.structuredContent.code, 'invalid_input');
    assert.match(refused.structuredContent.message, message);
  }

  const inspected = await inspector('--method', 'tools/call', '--tool-name', 'charts_list', '--tool-arg', 'fields=id');
  assert.ok(inspected.structuredContent.charts.length > 0);
  for (const chart of inspected.structuredContent.charts) assert.deepEqual(Object.keys(chart), ['id']);
});
