// The peer of bench_adif_import: the npm package adif-parser-ts on Node.js, timed on the same
// file and reading the same fields out into one object per usable record.
//   node adif_import_peer.js FILE  ->  prints "best_seconds median_seconds contacts"
'use strict';
const fs = require('fs');
const { AdifParser } = require('adif-parser-ts');

const bytes = fs.readFileSync(process.argv[2]);

function importOnce() {
  const parsed = AdifParser.parseAdi(bytes.toString('utf8'));
  const out = [];
  for (const r of parsed.records) {
    if (!r.call || !r.qso_date) continue;
    out.push({
      call: r.call.toUpperCase(),
      date: r.qso_date,
      time: r.time_on || '',
      band: r.band ? r.band.toLowerCase() : (r.freq || ''),
      mode: (r.mode || '').toUpperCase(),
      submode: (r.submode || '').toUpperCase(),
      prop_mode: (r.prop_mode || '').toUpperCase(),
      sat_name: r.sat_name || '',
      rst_sent: r.rst_sent || '',
      rst_rcvd: r.rst_rcvd || '',
      msg: r.qslmsg_intl || r.qslmsg || '',
      grid: r.gridsquare || '',
      country: r.country_intl || r.country || '',
    });
  }
  return out;
}

const times = [];
let count = 0;
for (let run = 0; run < 5; ++run) {
  // The previous run's objects are collected before the clock starts (node --expose-gc), as the
  // other side frees its list outside its timing.
  if (global.gc) global.gc();
  const t0 = process.hrtime.bigint();
  count = importOnce().length;
  const t1 = process.hrtime.bigint();
  times.push(Number(t1 - t0) / 1e9);
}
times.sort((a, b) => a - b);
console.log(`${times[0]} ${times[Math.floor(times.length / 2)]} ${count}`);
