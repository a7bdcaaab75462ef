#pragma once

#include <string_view>

namespace odovant {

// The service-history report's style sheet, for the screen and for paper.
// The long tables come as blocks of rows (TableBlocks below), each a table
// of its own. Their columns are fixed, so that every block lines up with the
// others and is laid out without measuring its rows; a block out of sight
// is neither laid out nor painted, and stands in for its rows at an
// estimated height (`--rows` times `--row`) until it has been shown once. A
// block clips what overflows it, so it is made as wide as its table.
// Each figure of the analysis fits its column with a character to spare on
// either side. A figure too wide for its pattern ("%1,500,000") would wrap
// inside its cell, cut in two: its column is widened instead, for every
// block alike, to the widest figure the first pass met (`--col-...`).
// Where the window is wide enough for the tables nothing scrolls sideways,
// and the heads stay in sight above their rows; the head's rule is a shadow,
// as a collapsed border would stay behind when the head moves.
// On paper the blocks of a table are one table again, the heads and columns
// after the first left out: one head at the top of every page, none inside
// a page, and no page left part empty before a block.
inline constexpr std::string_view kReportStyle = R"css(
:root { color-scheme: light; }
* { box-sizing: border-box; }
body { margin: 0 auto; max-width: 68rem; padding: 1.25rem; font-family: sans-serif;
  line-height: 1.45; color: #1a1a1a; background: #fff; }
header { border-bottom: 3px solid #1d4f91; padding-bottom: .6rem; margin-bottom: 1rem; }
.kicker { margin: 0; color: #1d4f91; font-weight: bold; letter-spacing: .04em; text-transform: uppercase; font-size: .85em; }
h1 { font-size: 1.9em; margin: .1rem 0; }
h2 { font-size: 1.25em; margin: 1.8rem 0 .6rem; padding-bottom: .2rem; border-bottom: 1px solid #c8c8c8;
  break-after: avoid; page-break-after: avoid; }
h3 { font-size: 1em; margin: 0 0 .35rem; color: #333; }
.made { margin: 0; color: #555; }
.covers { margin: .15rem 0 0; color: #555; }
.facts { display: grid; grid-template-columns: repeat(auto-fit, minmax(15rem, 1fr)); gap: 1rem 2rem; }
dl { display: grid; grid-template-columns: max-content minmax(0, 1fr); gap: .15rem .9rem; margin: 0; }
dt { color: #555; }
dd { margin: 0; overflow-wrap: anywhere; white-space: pre-wrap; }
.none { color: #888; }
.figures { display: grid; grid-template-columns: repeat(auto-fit, minmax(12rem, 1fr)); gap: .75rem; margin: 0; }
.figures div { border: 1px solid #d5d5d5; border-radius: .35rem; padding: .55rem .75rem; }
.figures dt { font-size: .85em; }
.figures dd { font-size: 1.35em; font-weight: bold; white-space: pre; }
.figures dd.remark { font-size: .95em; font-weight: normal; white-space: normal; }
.note, .stop { background: #fff7e0; border-left: 4px solid #d79b00; padding: .45rem .7rem; }
figure { margin: 0; }
svg { display: block; width: 100%; min-width: 34rem; height: auto; max-height: 30rem;
  font-family: sans-serif; font-size: 12px; }
svg text { fill: #1a1a1a; }
svg .grid line { stroke: #e1e1e1; }
svg .axis rect { fill: none; stroke: #555; }
svg .ticks line { stroke: #555; }
svg .per-mile { fill: none; stroke: #1d4f91; stroke-width: 2.2; stroke-linejoin: round; }
svg .per-mile-dots circle { fill: #1d4f91; }
svg .cost { fill: #9a9a9a; stroke: #9a9a9a; }
svg path.cost { fill: none; }
figcaption { color: #555; font-size: .9em; margin-top: .3rem; }
.wide { overflow-x: auto; }
.blocks { overflow-x: auto; font-size: .9em; --row: 2.2em; }
.blocks.history { --row: 3em; }
.block { content-visibility: auto; contain-intrinsic-size: auto none auto calc(var(--rows) * var(--row)); }
.blocks.history .block { min-width: 54em; }
.blocks.analysis .block { width: var(--analysis-width); font-family: monospace, monospace; }
table { border-collapse: collapse; width: 100%; table-layout: fixed; }
th, td { padding: .3rem .45rem; border-bottom: 1px solid #dedede; text-align: left; vertical-align: top; }
td { overflow-wrap: anywhere; }
thead th { background: #eef2f8; box-shadow: inset 0 -2px #8a9bb4; padding-bottom: calc(.3rem + 2px);
  border-bottom: 0; vertical-align: bottom; }
table.history col.no { width: 4.3em; }
table.history col.date { width: 5.4em; }
table.history col.miles { width: var(--col-miles, 5.8em); }
table.history col.dealer, table.history col.place { width: 15%; }
table.history col.cost { width: 6.6em; }
table.history col.docs { width: 9.8em; }
table.history td:nth-child(n+4) { white-space: pre-wrap; }
table.history td:nth-child(1), table.history td:nth-child(3), table.history td:nth-child(7),
table.history th:nth-child(1), table.history th:nth-child(3), table.history th:nth-child(7) {
  text-align: right; }
table.history td:nth-child(2) { white-space: pre; }
table.analysis col.no { width: 9ch; }
table.analysis col.date { width: 10ch; }
table.analysis col.miles { width: var(--col-miles, 14ch); }
table.analysis col.new { width: var(--col-new, 9ch); }
table.analysis col.cost { width: var(--col-cost, 11ch); }
table.analysis col.sum { width: var(--col-sum, 14ch); }
table.analysis col.per-mile { width: var(--col-per-mile, 13ch); }
.blocks.analysis { --analysis-width: calc(19ch + var(--col-miles, 14ch) + var(--col-new, 9ch) +
  var(--col-cost, 11ch) + var(--col-sum, 14ch) + var(--col-per-mile, 13ch)); }
table.analysis td { white-space: pre-wrap; text-align: right; }
table.analysis th { font-family: sans-serif; text-align: right; }
table.analysis td:nth-child(2), table.analysis th:nth-child(2) { text-align: left; }
table.analysis td.why { font-family: sans-serif; white-space: normal; text-align: left; }
@media screen and (min-width: 56rem) {
  .blocks { overflow-x: visible; }
  thead th { position: sticky; top: 0; }
}
footer { margin-top: 2rem; color: #666; font-size: .85em; }
@page { margin: 14mm 12mm; }
@media print {
  body { max-width: none; padding: 0; font-size: 9.5pt; color: #000; background: #fff; }
  header { border-bottom-color: #000; }
  .kicker, .made, .covers, dt, figcaption, footer, .none { color: #000; }
  .figures div { border-color: #000; }
  .note, .stop { background: none; border-left-color: #000; }
  .figures { grid-template-columns: repeat(4, minmax(0, 1fr)); gap: .5em; }
  .figures dd { font-size: 1.2em; }
  svg { max-height: 8.5cm; min-width: 0; }
  .wide { overflow: visible; }
  .blocks { display: table; width: 100%; table-layout: fixed; border-collapse: collapse;
    overflow: visible; font-size: 8pt; line-height: 1.25; }
  .blocks.analysis { width: var(--analysis-width); font-family: monospace, monospace; }
  .block, .block > table { display: contents; content-visibility: visible; }
  .block + .block colgroup, .block + .block thead { display: none; }
  thead { display: table-header-group; }
  thead th { background: none; box-shadow: none; border-bottom: 2px solid #000;
    padding-bottom: .18rem; }
  th, td { border-bottom-color: #999; padding: .1rem .3rem; }
  tr, figure, .figures div, .summary dl, footer p { break-inside: avoid; page-break-inside: avoid; }
  /* A heading, and what stands between it and its table, never ends a
     page: each goes with what follows it, and a table's head with its first
     row. */
  h2, h2 ~ p, header, .figures { break-after: avoid; page-break-after: avoid; }
  h2 ~ p { break-inside: avoid; page-break-inside: avoid; }
  thead { break-after: avoid; page-break-after: avoid; }
  tbody > tr:first-child { break-before: avoid; page-break-before: avoid; }
  svg text { fill: #000; }
  svg .per-mile { stroke: #000; }
  svg .per-mile-dots circle { fill: #000; }
  svg .axis rect, svg .ticks line { stroke: #000; }
  svg .grid line { stroke: #ccc; }
  svg .cost { fill: #888; stroke: #888; }
}
@media (max-width: 40rem) {
  body { padding: .75rem; }
  h1 { font-size: 1.5em; }
  .blocks { font-size: .82rem; }
  table.history col.dealer, table.history col.place { width: auto; }
}
)css";

}  // namespace odovant
