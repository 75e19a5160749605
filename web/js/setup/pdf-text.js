// Text for the PDF writer: how a string becomes WinAnsi bytes that the two
// standard fonts (Helvetica, Helvetica-Bold) can show, how wide it is, and
// how it is written as a string operand that keeps the file plain ASCII.

/**
 * Advance widths of codes 32-126, in thousandths of the font size: Adobe's
 * published metrics for Helvetica and Helvetica-Bold, read through the
 * WinAnsi encoding (so 39 is quotesingle and 96 is grave).
 */
const WIDTHS_32_126 = {
  regular: [
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584,
  ],
  bold: [
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278,
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611,
    975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778,
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556,
    333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611,
    611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584,
  ],
};

/** Characters beyond ASCII that the fonts carry: WinAnsi code and width regular / bold. */
export const PDF_EXTRA = Object.freeze({
  '–': { code: 0x96, w: [556, 556] },
  '—': { code: 0x97, w: [1000, 1000] },
  '‘': { code: 0x91, w: [222, 278] },
  '’': { code: 0x92, w: [222, 278] },
  '“': { code: 0x93, w: [333, 500] },
  '”': { code: 0x94, w: [333, 500] },
  '•': { code: 0x95, w: [350, 350] },
  '…': { code: 0x85, w: [1000, 1000] },
  '×': { code: 0xd7, w: [584, 584] },
  '°': { code: 0xb0, w: [400, 400] },
  '·': { code: 0xb7, w: [278, 278] },
});

/** Characters spelled in ASCII instead. */
export const PDF_SPELL = Object.freeze({
  '\u2212': '-',
  '→': '->',
  '←': '<-',
  '\u00a0': ' ',
  '≥': '>=',
  '≤': '<=',
  '\t': ' ',
  '\n': ' ',
});

const EXTRA_WIDTH = new Map(Object.values(PDF_EXTRA).map(({ code, w }) => [code, w]));
/** A byte outside the tables counts as a digit's width. */
const OTHER_WIDTH = 556;
const UNKNOWN = 63; // "?"

/**
 * The WinAnsi bytes a string is shown as: ASCII as it is, the extra
 * characters as their codes, a few spelled in ASCII, anything else "?".
 * @param {string} text
 * @returns {number[]}
 */
export function encodePdfText(text) {
  const bytes = [];
  for (const ch of String(text)) {
    const code = ch.codePointAt(0);
    if (code >= 32 && code <= 126) bytes.push(code);
    else if (Object.hasOwn(PDF_EXTRA, ch)) bytes.push(PDF_EXTRA[ch].code);
    else if (Object.hasOwn(PDF_SPELL, ch)) for (const c of PDF_SPELL[ch]) bytes.push(c.charCodeAt(0));
    else bytes.push(UNKNOWN);
  }
  return bytes;
}

/** Width of one byte in thousandths of the font size. */
function byteWidth(b, bold) {
  if (b >= 32 && b <= 126) return WIDTHS_32_126[bold ? 'bold' : 'regular'][b - 32];
  const extra = EXTRA_WIDTH.get(b);
  return extra ? extra[bold ? 1 : 0] : OTHER_WIDTH;
}

/** Width in points of a string at a size, as the reader will lay it out. */
export function pdfTextWidth(text, size, bold = false) {
  let sum = 0;
  for (const b of encodePdfText(text)) sum += byteWidth(b, bold);
  return (sum * size) / 1000;
}

/**
 * The string cut to a width: as it is when it fits, else as many of its
 * characters as fit before an ellipsis (never fewer than one), trailing
 * spaces trimmed.
 */
export function fitPdfText(text, size, bold, max) {
  const s = String(text);
  if (pdfTextWidth(s, size, bold) <= max) return s;
  const chars = [...s];
  let keep = chars.length - 1;
  while (keep > 1 && pdfTextWidth(chars.slice(0, keep).join('') + '…', size, bold) > max) keep--;
  return chars.slice(0, Math.max(1, keep)).join('').trimEnd() + '…';
}

/**
 * A string operand, "(" … ")": backslash and parentheses escaped, every
 * byte above 127 as a backslash and three octal digits.
 */
export function pdfString(text) {
  let out = '(';
  for (const b of encodePdfText(text)) {
    if (b === 0x5c || b === 0x28 || b === 0x29) out += '\\' + String.fromCharCode(b);
    else if (b >= 0x80) out += '\\' + b.toString(8).padStart(3, '0');
    else out += String.fromCharCode(b);
  }
  return out + ')';
}
