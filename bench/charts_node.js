#!/usr/bin/env node
'use strict';
// The peer of `tarn_charts_bench process`: Node running the same chart
// scripts for the same work (the definitions, then the heavy weekly model of
// the payload file that `tarn_charts_bench payload` writes).
//
//   node bench/charts_node.js PAYLOAD_FILE
const fs = require('fs');
const harness = require('../tools/chart-harness/harness');

const payload = fs.readFileSync(process.argv[2], 'utf8');
harness.definitions();
harness.build('steam_store_visits', payload, {
  from: '2024-01-01',
  to: '2024-06-28',
  granularity: 'week',
  settings: { breakdown: 'channel', wishlist_per_visit_line: 'on', sales_per_visit_line: 'on' },
});
