// Writes sample documents in the shapes the chart, heatmap and map renderers
// produce (same elements, attributes and number formats), for the raster
// benchmark and the by-eye comparison with rsvg-convert.
//
//   node tools/raster-compare/make_samples.mjs <output-directory>
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const out = process.argv[2];
if (!out) {
  console.error("usage: make_samples.mjs <output-directory>");
  process.exit(2);
}
mkdirSync(out, { recursive: true });

// Deterministic pseudo-random numbers, so the samples never change.
let seed = 20240611;
function random() {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
}

const esc = (s) =>
  String(s)
    .replaceAll("&", "&amp;")
    .replaceAll("'", "&#39;")
    .replaceAll("<", "&lt;")
    .replaceAll(">", "&gt;")
    .replaceAll('"', "&#34;");
const f1 = (v) => v.toFixed(1);
const f2 = (v) => v.toFixed(2);
function g3(v) {
  if (v === 0) return "0";
  const exponent = Math.floor(Math.log10(Math.abs(Number(v.toPrecision(3)))));
  if (exponent < -4 || exponent >= 3) {
    const [m, e] = v.toExponential(2).split("e");
    const mantissa = m.includes(".") ? m.replace(/0+$/, "").replace(/\.$/, "") : m;
    const n = Number(e);
    return `${mantissa}e${n < 0 ? "-" : "+"}${String(Math.abs(n)).padStart(2, "0")}`;
  }
  return String(Number(v.toPrecision(3)));
}
const hex = (r, g, b) =>
  "#" + [r, g, b].map((c) => Math.trunc(c).toString(16).padStart(2, "0")).join("");
const head = (w, h, title) =>
  `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}" viewBox="0 0 ${w} ${h}" role="img">` +
  `<title>${esc(title)}</title><rect width="${w}" height="${h}" fill="#111827"/>` +
  `<g font-family="sans-serif" fill="#e5e7eb">`;

// A vertical chart: two bar datasets side by side, a line on a second axis,
// timeline events and category labels.
function chart() {
  const title = "Wishlist adds & deletes <daily>";
  const labels = [];
  for (let d = 1; d <= 30; d++) labels.push(`2025-03-${String(d).padStart(2, "0")}`);
  const adds = labels.map(() => Math.round(200 + random() * 900));
  const deletes = labels.map(() => -Math.round(20 + random() * 250));
  const conversion = labels.map((_, i) => (i === 12 ? null : 0.5 + random() * 4));
  const datasets = [
    { label: "Adds", data: adds, color: "#22d3ee", bar: true, axis: "y" },
    { label: "Deletes", data: deletes, color: "#fb7185", bar: true, axis: "y" },
    { label: "Conversion %", data: conversion, color: "#facc15", bar: false, axis: "y1" },
  ];
  const range = { y: [0, 0], y1: [0, 0] };
  for (const ds of datasets)
    for (const v of ds.data) {
      if (v === null) continue;
      range[ds.axis][0] = Math.min(range[ds.axis][0], v);
      range[ds.axis][1] = Math.max(range[ds.axis][1], v);
    }
  const toY = (axis, v) => 480 - ((v - range[axis][0]) / (range[axis][1] - range[axis][0])) * 380;
  const S = 860 / labels.length;
  const centre = (i) => 70 + (i + 0.5) * S;
  let s = head(1000, 600, title) + `<text x="60" y="38" font-size="22">${esc(title)}</text>`;
  for (let k = 0; k <= 4; k++) {
    const vy = range.y[0] + ((range.y[1] - range.y[0]) * k) / 4;
    s += `<text x="62" y="${f1(toY("y", vy) + 4)}" text-anchor="end" font-size="11">${g3(vy)}</text>`;
    const v1 = range.y1[0] + ((range.y1[1] - range.y1[0]) * k) / 4;
    s += `<text x="938" y="${f1(toY("y1", v1) + 4)}" font-size="11">${g3(v1)}</text>`;
  }
  datasets.forEach((ds, d) => {
    s += `<text x="${70 + 225 * (d % 4)}" y="${540 + 18 * Math.floor(d / 4)}" font-size="12" fill="${ds.color}">${esc(ds.label)}</text>`;
    let path = "";
    let broken = true;
    ds.data.forEach((v, m) => {
      if (v === null) {
        broken = true;
        return;
      }
      const tip = esc(`${labels[m]} · ${ds.label}: ${v}`);
      if (ds.bar) {
        const width = (0.7 * S) / 2;
        const x = centre(m) - 0.35 * S + d * width;
        const y0 = toY("y", 0);
        const y1 = toY("y", v);
        s += `<rect x="${f1(x)}" y="${f1(Math.min(y0, y1))}" width="${f1(width)}" height="${f1(Math.abs(y1 - y0))}" fill="${ds.color}"><title>${tip}</title></rect>`;
      } else {
        const cx = centre(m);
        const cy = toY(ds.axis, v);
        s += `<circle cx="${f1(cx)}" cy="${f1(cy)}" r="2.5" fill="${ds.color}"><title>${tip}</title></circle>`;
        path += `${broken ? "M" : "L"}${f2(cx)} ${f2(cy)} `;
        broken = false;
      }
    });
    if (path) s += `<path d="${path}" fill="none" stroke="${ds.color}" stroke-width="2"/>`;
  });
  for (const [slot, date, name] of [
    [4, "2025-03-05", "Steam Next Fest"],
    [20, "2025-03-21", "Trailer <launch>"],
  ]) {
    const x = f2(centre(slot));
    s += `<path d="M${x} 88 L${x} 480" fill="none" stroke="#94a3b8" stroke-width="0.7"/><circle cx="${x}" cy="82" r="4" fill="#facc15"><title>${esc(date)}: ${esc(name)}</title></circle>`;
  }
  const every = Math.ceil(labels.length / 8);
  for (let i = 0; i < labels.length; i += every)
    s += `<text x="${f1(centre(i))}" y="508" text-anchor="middle" font-size="11">${esc(labels[i])}</text>`;
  return s + "</g></svg>";
}

// A horizontal ranking: row labels anchored at their end, bars from 0.
function ranking() {
  const title = "Top countries by wishlist adds";
  const rows = [
    ["United States", 5120], ["Germany", 2210], ["Brazil", 1730], ["Japan", 1408],
    ["France", 980], ["Poland", 812], ["Korea", 640], ["Türkiye", 402],
  ];
  const max = rows[0][1];
  const R = 380 / rows.length;
  const toX = (v) => 235 + (v / max) * 650;
  let s = head(1000, 600, title) + `<text x="60" y="38" font-size="22">${esc(title)}</text>`;
  s += `<text x="70" y="540" font-size="12" fill="#a78bfa">Adds</text>`;
  rows.forEach(([name, v], m) => {
    s += `<text x="220" y="${f1(85 + m * R + 0.55 * R)}" text-anchor="end" font-size="12">${esc(name)}</text>`;
    s += `<rect x="${f1(toX(0))}" y="${f1(85 + m * R)}" width="${f1(toX(v) - toX(0))}" height="${f1(0.7 * R)}" fill="#a78bfa"><title>${esc(name)} · Adds: ${v}</title></rect>`;
  });
  return s + "</g></svg>";
}

function heatmap() {
  const title = "Best posting times";
  const days = ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"];
  let s = head(1000, 680, title);
  s += `<text x="30" y="38" font-size="22">${esc(title)}</text><text x="30" y="62" font-size="12">Europe/Berlin · last 18 months of available posting history</text>`;
  days.forEach((day, d) => {
    s += `<text x="${100 + 125 * d}" y="90" font-size="12">${day}</text>`;
    for (let h = 0; h < 24; h++) {
      const missing = (d * 24 + h) % 17 === 3;
      const wave = 0.5 + 0.5 * Math.sin(((h - 6) / 24) * 2 * Math.PI);
      const t = Math.min(1, Math.max(0, wave * (0.6 + 0.4 * random())));
      const fill = missing ? "#374151" : hex(45 + 200 * t, 50 + 150 * t, 62 - 30 * t);
      const hint = missing ? "No scored sample" : `score ${t.toFixed(2)}`;
      s += `<rect x="${100 + 125 * d}" y="${100 + 22 * h}" width="120" height="20" fill="${fill}"><title>${day} ${String(h).padStart(2, "0")}:00: ${esc(hint)}</title></rect>`;
    }
  });
  for (let h = 0; h < 24; h++)
    s += `<text x="80" y="${114 + 22 * h}" text-anchor="end" font-size="11">${String(h).padStart(2, "0")}:00</text>`;
  s += `<text x="30" y="656" font-size="12">Brighter: historically stronger audience · grey: no scored sample · timing is not a prediction</text>`;
  return s + "</g></svg>";
}

// Country-like outlines: irregular blobs on a grid, some of several
// polygons, one with a hole (an inner ring running the other way) and a
// small country inside that hole.
function map() {
  const title = "Wishlist adds by country";
  const blob = (cx, cy, r, n, reverse = false) => {
    const pts = [];
    for (let k = 0; k < n; k++) {
      const a = (2 * Math.PI * k) / n;
      const rr = r * (0.7 + 0.5 * random());
      pts.push([cx + rr * Math.cos(a) * 1.4, cy + rr * Math.sin(a)]);
    }
    if (reverse) pts.reverse();
    return "M" + pts.map(([x, y]) => `${f2(x)},${f2(y)}`).join("L") + "Z";
  };
  const countries = [];
  let i = 0;
  for (let row = 0; row < 6; row++)
    for (let col = 0; col < 9; col++, i++) {
      const cx = 100 + col * 100 + (row % 2) * 30;
      const cy = 110 + row * 72;
      let d = blob(cx, cy, 30, 18 + (i % 23));
      if (i % 7 === 2) d += blob(cx + 42, cy + 24, 8, 9);
      const value = i % 5 === 4 ? null : i % 11 === 3 ? -Math.round(random() * 40) : Math.round(random() * 3000);
      countries.push({ name: `Country ${i}`, code: String.fromCharCode(65 + (i % 26), 65 + ((i * 7) % 26)), d, value });
    }
  const square = (cx, cy, w, h) =>
    "M" + [[cx - w, cy - h], [cx - w, cy + h], [cx + w, cy + h], [cx + w, cy - h]].map(([x, y]) => `${f2(x)},${f2(y)}`).join("L") + "Z";
  const holed = countries[22];
  const [hx, hy] = [100 + 4 * 100 + 30 * (2 % 2), 110 + 2 * 72];
  holed.d = blob(hx, hy, 34, 40) + square(hx, hy, 14, 10);
  countries.push({ name: "Enclave", code: "EN", d: square(hx, hy, 8, 5), value: 12 });
  const positive = Math.max(0, ...countries.map((c) => c.value ?? 0));
  const negative = Math.max(0, ...countries.map((c) => (c.value !== null && c.value < 0 ? -c.value : 0)));
  let s = head(1000, 600, title) + `<text x="30" y="38" font-size="22">${esc(title)}</text>`;
  for (const c of countries) {
    let fill;
    if (c.value === null) fill = "#374151";
    else if (c.value > 0) {
      const m = Math.sqrt(c.value / positive);
      fill = hex(124 + 131 * m, 45 + 206 * m, 18 + 28 * m);
    } else if (c.value === 0) fill = "#6b7280";
    else {
      const m = Math.sqrt(-c.value / negative);
      fill = hex(150 + 101 * m, 30 + 83 * m, 40 + 93 * m);
    }
    const shown = c.value === null ? "No reported data" : String(c.value);
    s += `<path d="${c.d}" fill="${fill}" stroke="#111827" stroke-width="0.5"><title>${esc(c.name)} (${c.code}): ${shown}</title></path>`;
  }
  s += `<text x="30" y="568" font-size="12">Grey: no reported data · light grey: zero · gold: positive (max ${positive}) · red: negative (min ${-negative})</text>`;
  s += `<text x="30" y="590" font-size="10">Natural Earth / world-atlas · Natural Earth 1 projection · exact values in country tooltips and JSON source</text>`;
  return s + "</g></svg>";
}

for (const [name, make] of [["chart", chart], ["ranking", ranking], ["heatmap", heatmap], ["map", map]]) {
  writeFileSync(join(out, `${name}.svg`), make());
}
