// What every page of the setup sheet shares: the page size and margin, the
// header, and the footers added once the page count is known.

import { INK, SECONDARY, WARNING } from './sheet-tags.js';

/** A4 landscape, in points. */
export const PAGE_W = 842;
export const PAGE_H = 595;
export const MARGIN = 32;
const FOOTER_Y = 577;
const PROBLEMS_LINE = 'This patch has problems — see the checklist page before setting the rig.';

/** A new page with its title, the maker's name, a subtitle and a rule across. */
export function startPage(doc, title, subtitle) {
  doc.addPage();
  doc.text(MARGIN, 46, title, { size: 17, bold: true, color: INK });
  doc.text(PAGE_W - MARGIN, 46, 'Ravelle DMX', { size: 10, bold: true, align: 'right', color: SECONDARY });
  doc.text(MARGIN, 62, subtitle, { size: 9.5, color: SECONDARY });
  doc.stroke(INK).lineWidth(1.2).dash().line(MARGIN, 70, PAGE_W - MARGIN, 70);
}

/**
 * Every page's footer: when it was printed and what, and its page number;
 * with problems, the two drawings also point to the checklist.
 */
export function addFooters(doc, { stamp, summary, problems }) {
  const n = doc.pages.length;
  for (let k = 0; k < n; k++) {
    doc.onPage(k);
    doc.text(MARGIN, FOOTER_Y, `Printed ${stamp} · ${summary}`, { size: 7.5, color: SECONDARY });
    doc.text(PAGE_W - MARGIN, FOOTER_Y, `Page ${k + 1} of ${n}`, { size: 7.5, align: 'right', color: SECONDARY });
    if (problems && k < 2) {
      doc.text(PAGE_W / 2, FOOTER_Y - 12, PROBLEMS_LINE, { size: 8, bold: true, align: 'center', color: WARNING });
    }
  }
}
