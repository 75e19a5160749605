// buildSetupSheet: the rig on paper, from a plain record of it (never the
// live controller) — the room from above, the view from the audience, and
// the checklist to walk the rig with — as a PDF file.

import { PdfDoc } from './pdf-doc.js';
import { drawChecklist } from './sheet-checklist.js';
import { PAGE_H, PAGE_W, addFooters } from './sheet-page.js';
import { sheetProblems, sheetStamp, sheetSummary } from './sheet-rules.js';
import { drawFront, drawPlan } from './sheet-views.js';

/**
 * @param {object} data the controller's `setupSheetData()` record
 * @returns {string} the PDF file, plain ASCII
 */
export function buildSetupSheet(data) {
  const doc = new PdfDoc(PAGE_W, PAGE_H);
  const problems = sheetProblems(data);
  drawPlan(doc, data);
  drawFront(doc, data);
  drawChecklist(doc, data, problems);
  const stamp = sheetStamp(data.created);
  addFooters(doc, { stamp, summary: sheetSummary(data), problems: problems.errors.length > 0 });
  return doc.output(`Setup sheet ${stamp}`);
}
