// Generates the world map document that tarn embeds: the 1:110m country
// outlines of world-atlas, projected with Natural Earth 1 into the map
// renderer's 1000 x 600 canvas, plus the country codes and name aliases the
// renderer matches reported data with.
//
// Usage: node generate.mjs OUTPUT.json
// The output depends only on the pinned packages, so reruns give the same bytes.
import { createRequire } from 'node:module';
import { writeFileSync } from 'node:fs';

const require = createRequire(import.meta.url);
const { geoNaturalEarth1, geoPath } = require('d3-geo');
const { feature } = require('topojson-client');
const atlas = require('world-atlas/countries-110m.json');

// The pinned versions, as package.json states them exactly.
const { dependencies } = require('./package.json');
const version = (name) => dependencies[name];

// The land area is fitted into this box; the canvas keeps the rest for the
// title above and the legend below.
const FIT_EXTENT = [[0, 75], [1000, 540]];
const EXPECTED_BOUNDS = { x0: 51.37, x1: 948.63, y0: 75, y1: 540 };
const EXPECTED_COUNTRIES = 177;

// ISO 3166-1 numeric (the atlas's ids) to alpha-2. Three atlas territories
// (N. Cyprus, Somaliland, Kosovo) carry no id and get an empty code.
const ALPHA2 = {
  "004": "AF", "008": "AL", "010": "AQ", "012": "DZ", "024": "AO", "031": "AZ", "032": "AR", "036": "AU",
  "040": "AT", "044": "BS", "050": "BD", "051": "AM", "056": "BE", "064": "BT", "068": "BO", "070": "BA",
  "072": "BW", "076": "BR", "084": "BZ", "090": "SB", "096": "BN", "100": "BG", "104": "MM", "108": "BI",
  "112": "BY", "116": "KH", "120": "CM", "124": "CA", "140": "CF", "144": "LK", "148": "TD", "152": "CL",
  "156": "CN", "158": "TW", "170": "CO", "178": "CG", "180": "CD", "188": "CR", "191": "HR", "192": "CU",
  "196": "CY", "203": "CZ", "204": "BJ", "208": "DK", "214": "DO", "218": "EC", "222": "SV", "226": "GQ",
  "231": "ET", "232": "ER", "233": "EE", "238": "FK", "242": "FJ", "246": "FI", "250": "FR", "260": "TF",
  "262": "DJ", "266": "GA", "268": "GE", "270": "GM", "275": "PS", "276": "DE", "288": "GH", "300": "GR",
  "304": "GL", "320": "GT", "324": "GN", "328": "GY", "332": "HT", "340": "HN", "348": "HU", "352": "IS",
  "356": "IN", "360": "ID", "364": "IR", "368": "IQ", "372": "IE", "376": "IL", "380": "IT", "384": "CI",
  "388": "JM", "392": "JP", "398": "KZ", "400": "JO", "404": "KE", "408": "KP", "410": "KR", "414": "KW",
  "417": "KG", "418": "LA", "422": "LB", "426": "LS", "428": "LV", "430": "LR", "434": "LY", "440": "LT",
  "442": "LU", "450": "MG", "454": "MW", "458": "MY", "466": "ML", "478": "MR", "484": "MX", "496": "MN",
  "498": "MD", "499": "ME", "504": "MA", "508": "MZ", "512": "OM", "516": "NA", "524": "NP", "528": "NL",
  "540": "NC", "548": "VU", "554": "NZ", "558": "NI", "562": "NE", "566": "NG", "578": "NO", "586": "PK",
  "591": "PA", "598": "PG", "600": "PY", "604": "PE", "608": "PH", "616": "PL", "620": "PT", "624": "GW",
  "626": "TL", "630": "PR", "634": "QA", "642": "RO", "643": "RU", "646": "RW", "682": "SA", "686": "SN",
  "688": "RS", "694": "SL", "703": "SK", "704": "VN", "705": "SI", "706": "SO", "710": "ZA", "716": "ZW",
  "724": "ES", "728": "SS", "729": "SD", "732": "EH", "740": "SR", "748": "SZ", "752": "SE", "756": "CH",
  "760": "SY", "762": "TJ", "764": "TH", "768": "TG", "780": "TT", "784": "AE", "788": "TN", "792": "TR",
  "795": "TM", "800": "UG", "804": "UA", "807": "MK", "818": "EG", "826": "GB", "834": "TZ", "840": "US",
  "854": "BF", "858": "UY", "860": "UZ", "862": "VE", "887": "YE", "894": "ZM",
};

// Keys a service may report, normalised (upper case, no dots), to the
// normalised atlas name they stand for. Keys with commas are normalised by
// the renderer when it loads them.
const ALIASES = {
  'US': 'UNITED STATES OF AMERICA',
  'USA': 'UNITED STATES OF AMERICA',
  'UNITED STATES': 'UNITED STATES OF AMERICA',
  'UK': 'UNITED KINGDOM',
  'GB': 'UNITED KINGDOM',
  'GREAT BRITAIN': 'UNITED KINGDOM',
  'RUSSIAN FEDERATION': 'RUSSIA',
  'VIET NAM': 'VIETNAM',
  'CZECH REPUBLIC': 'CZECHIA',
  'SOUTH KOREA': 'KOREA',
  'REPUBLIC OF KOREA': 'KOREA',
  'KOREA, REPUBLIC OF': 'KOREA',
  'IRAN, ISLAMIC REPUBLIC OF': 'IRAN',
  'SYRIAN ARAB REPUBLIC': 'SYRIA',
  "LAO PEOPLE'S DEMOCRATIC REPUBLIC": 'LAOS',
  'MOLDOVA, REPUBLIC OF': 'MOLDOVA',
  'BOLIVIA, PLURINATIONAL STATE OF': 'BOLIVIA',
  'TANZANIA, UNITED REPUBLIC OF': 'TANZANIA',
  'VENEZUELA, BOLIVARIAN REPUBLIC OF': 'VENEZUELA',
};

function fail(message) {
  console.error(`generate: ${message}`);
  process.exit(1);
}

const output = process.argv[2];
if (!output) fail('usage: node generate.mjs OUTPUT.json');

const countries = feature(atlas, atlas.objects.countries);
if (countries.features.length !== EXPECTED_COUNTRIES) {
  fail(`expected ${EXPECTED_COUNTRIES} countries, the atlas has ${countries.features.length}`);
}

const projection = geoNaturalEarth1().fitExtent(FIT_EXTENT, countries);
// d3 writes absolute M/L/Z commands with "x,y" pairs; two decimals are
// plenty on a 1000-unit canvas and keep the document small.
const path = geoPath(projection).digits(2);

const bounds = { x0: Infinity, x1: -Infinity, y0: Infinity, y1: -Infinity };
const entries = countries.features.map((f) => {
  const id = f.id;
  let code = '';
  if (id !== undefined) {
    code = ALPHA2[id];
    if (!code) fail(`no alpha-2 code for atlas id ${id} (${f.properties.name})`);
  }
  const d = path(f);
  if (!d || !/^(M-?\d+(\.\d{1,2})?,-?\d+(\.\d{1,2})?(L-?\d+(\.\d{1,2})?,-?\d+(\.\d{1,2})?)*Z)+$/.test(d)) {
    fail(`unexpected path data for ${f.properties.name}`);
  }
  for (const [, x, y] of d.matchAll(/(-?[\d.]+),(-?[\d.]+)/g)) {
    bounds.x0 = Math.min(bounds.x0, +x);
    bounds.x1 = Math.max(bounds.x1, +x);
    bounds.y0 = Math.min(bounds.y0, +y);
    bounds.y1 = Math.max(bounds.y1, +y);
  }
  return { code, name: f.properties.name, path: d };
});
for (const key of Object.keys(EXPECTED_BOUNDS)) {
  if (bounds[key] !== EXPECTED_BOUNDS[key]) {
    fail(`outline bounds ${JSON.stringify(bounds)} differ from ${JSON.stringify(EXPECTED_BOUNDS)}`);
  }
}

const document = {
  sources: {
    atlas: `world-atlas ${version('world-atlas')} countries-110m.json, derived from Natural Earth 1:110m Admin 0 countries (https://github.com/topojson/world-atlas)`,
    d3: `d3-geo ${version('d3-geo')} geoNaturalEarth1 and geoPath (https://github.com/d3/d3-geo)`,
    topojson: `topojson-client ${version('topojson-client')} feature (https://github.com/topojson/topojson-client)`,
  },
  projection: 'Natural Earth 1',
  aliases: ALIASES,
};

// One country per line keeps diffs of regenerated outlines readable.
const head = JSON.stringify(document, null, 2).replace(/\n}$/, '');
const lines = entries.map((e) => `    ${JSON.stringify(e)}`);
writeFileSync(output, `${head},\n  "countries": [\n${lines.join(',\n')}\n  ]\n}\n`);
console.log(`wrote ${output}: ${entries.length} countries`);
