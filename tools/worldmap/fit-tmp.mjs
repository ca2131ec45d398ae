import {createRequire} from 'module';
const require=createRequire(import.meta.url);
const {geoNaturalEarth1, geoPath} = require('d3-geo');
const {feature} = require('topojson-client');
const w=require('world-atlas/countries-110m.json');
const fc=feature(w,w.objects.countries);
const p=geoNaturalEarth1().fitExtent([[0,75],[1000,540]],fc);
const path=geoPath(p).digits(2);
let total=0; let holes=0;
const out=fc.features.map(f=>{const d=path(f); total+=d.length; return {name:f.properties.name,d};});
console.log(total, out[0].d.slice(0,200));
console.log(out.find(x=>x.name==='South Africa').d.match(/M/g).length);
for (const f of fc.features){ if(f.geometry.type==='Polygon'&&f.geometry.coordinates.length>1) holes++; if(f.geometry.type==='MultiPolygon') for(const poly of f.geometry.coordinates) if(poly.length>1) holes++;}
console.log('holes',holes);
// rounding alternative
const path3=geoPath(p);
let t2=0; for(const f of fc.features){ t2+= path3(f).replace(/-?\d+\.?\d*(e-?\d+)?/g, m=>String(Math.round(+m*100)/100)).length;} console.log('alt',t2);
