// PdfDoc: a minimal PDF writer — pages of lines, boxes, curves and text in
// the two standard fonts every reader has, nothing embedded, written out as
// a plain ASCII file with its cross-reference table. Drawing calls take y
// down the page from its top edge; the writer flips it (PDF y runs up).

import { cssRgb } from '../core/util.js';
import { fitPdfText, pdfString, pdfTextWidth } from './pdf-text.js';

/** A circle's quarter as a cubic Bézier: control points this far along the tangents, times r. */
const KAPPA = 0.5523;
const PAINTS = new Set(['S', 'f', 'B']);
const PRODUCER = 'Ravelle DMX Controller';

/**
 * A number as the file writes it: rounded to two decimals, in its shortest
 * plain form (12.5, 0, -3.25). A value that is not finite is a fault in the
 * data and stops the build rather than corrupting the file.
 */
export function pdfNum(n) {
  if (typeof n !== 'number' || !Number.isFinite(n)) throw new Error(`not a number: ${n}`);
  const r = Math.round(n * 100) / 100;
  return r === 0 ? '0' : String(r);
}

const paintOf = (paint) => (PAINTS.has(paint) ? paint : 'S');

function colourOps(css) {
  const { r, g, b } = cssRgb(css);
  return `${pdfNum(r / 255)} ${pdfNum(g / 255)} ${pdfNum(b / 255)}`;
}

export class PdfDoc {
  /** @param {number} width @param {number} height page size in points (1/72 inch) */
  constructor(width, height) {
    this.width = width;
    this.height = height;
    /** @type {string[][]} each page's content-stream operator lines */
    this.pages = [];
    this.current = -1;
  }

  /** A new page, which becomes the current one; its index. */
  addPage() {
    this.pages.push([]);
    this.current = this.pages.length - 1;
    return this.current;
  }

  onPage(i) {
    if (!Number.isInteger(i) || i < 0 || i >= this.pages.length) throw new Error(`no page ${i}`);
    this.current = i;
    return this;
  }

  _op(line) {
    if (this.current < 0) this.addPage();
    this.pages[this.current].push(line);
    return this;
  }

  _y(y) {
    return this.height - y;
  }

  _pt(x, y) {
    return `${pdfNum(x)} ${pdfNum(this._y(y))}`;
  }

  fill(css) {
    return this._op(`${colourOps(css)} rg`);
  }

  stroke(css) {
    return this._op(`${colourOps(css)} RG`);
  }

  lineWidth(w) {
    return this._op(`${pdfNum(w)} w`);
  }

  /** A dash pattern on/off points (off defaults to on); no argument: solid. */
  dash(on, off = on) {
    if (on === undefined) return this._op('[] 0 d');
    return this._op(`[${pdfNum(on)} ${pdfNum(off)}] 0 d`);
  }

  rect(x, y, w, h, paint = 'S') {
    return this._op(`${pdfNum(x)} ${pdfNum(this._y(y + h))} ${pdfNum(w)} ${pdfNum(h)} re ${paintOf(paint)}`);
  }

  line(x1, y1, x2, y2) {
    return this._op(`${this._pt(x1, y1)} m ${this._pt(x2, y2)} l S`);
  }

  /** A closed polygon through points [[x, y], …]. */
  poly(points, paint = 'S') {
    if (points.length < 2) return this;
    const [first, ...rest] = points;
    const path = [`${this._pt(first[0], first[1])} m`, ...rest.map(([x, y]) => `${this._pt(x, y)} l`)];
    return this._op(`${path.join(' ')} h ${paintOf(paint)}`);
  }

  circle(cx, cy, r, paint = 'S') {
    const k = KAPPA * r;
    const p = (x, y) => this._pt(cx + x, cy + y);
    const path = [
      `${p(r, 0)} m`,
      `${p(r, -k)} ${p(k, -r)} ${p(0, -r)} c`,
      `${p(-k, -r)} ${p(-r, -k)} ${p(-r, 0)} c`,
      `${p(-r, k)} ${p(-k, r)} ${p(0, r)} c`,
      `${p(k, r)} ${p(r, k)} ${p(r, 0)} c`,
    ];
    return this._op(`${path.join(' ')} h ${paintOf(paint)}`);
  }

  /**
   * Text with its baseline at y. Alignment is along the text's own
   * direction, so a label turned on its side still centres on its point.
   * @param {{size?: number, bold?: boolean, align?: 'left'|'center'|'right', color?: string, angle?: number}} [opts]
   */
  text(x, y, string, { size = 10, bold = false, align = 'left', color = '#000000', angle = 0 } = {}) {
    const s = String(string ?? '');
    if (s === '') return this;
    const width = pdfTextWidth(s, size, bold);
    const shift = align === 'center' ? width / 2 : align === 'right' ? width : 0;
    const a = (angle * Math.PI) / 180;
    const cos = Math.cos(a);
    const sin = Math.sin(a);
    const sx = x - shift * cos;
    const sy = this._y(y) - shift * sin;
    const matrix = [cos, sin, -sin, cos, sx, sy].map(pdfNum).join(' ');
    return this._op(`q ${colourOps(color)} rg BT /${bold ? 'F2' : 'F1'} ${pdfNum(size)} Tf ${matrix} Tm `
      + `${pdfString(s)} Tj ET Q`);
  }

  textWidth(string, size = 10, bold = false) {
    return pdfTextWidth(string, size, bold);
  }

  fit(string, size, bold, max) {
    return fitPdfText(string, size, bold, max);
  }

  /** The whole file, plain ASCII. */
  output(title = 'Setup sheet') {
    const bodies = ['<< /Type /Catalog /Pages 2 0 R >>', null];
    bodies.push('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>');
    bodies.push('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>');
    const kids = [];
    for (const ops of this.pages) {
      const content = ops.join('\n');
      bodies.push(`<< /Length ${content.length} >>\nstream\n${content}\nendstream`);
      const contents = bodies.length;
      bodies.push(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${pdfNum(this.width)} ${pdfNum(this.height)}] `
        + `/Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents ${contents} 0 R >>`);
      kids.push(bodies.length);
    }
    bodies[1] = `<< /Type /Pages /Kids [${kids.map((k) => `${k} 0 R`).join(' ')}] /Count ${kids.length} >>`;
    bodies.push(`<< /Title ${pdfString(title)} /Producer ${pdfString(PRODUCER)} >>`);
    const info = bodies.length;

    let file = '%PDF-1.4\n';
    const offsets = [];
    bodies.forEach((body, i) => {
      offsets.push(file.length);
      file += `${i + 1} 0 obj\n${body}\nendobj\n`;
    });
    const xref = file.length;
    file += `xref\n0 ${bodies.length + 1}\n0000000000 65535 f \n`;
    for (const at of offsets) file += `${String(at).padStart(10, '0')} 00000 n \n`;
    file += `trailer\n<< /Size ${bodies.length + 1} /Root 1 0 R /Info ${info} 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
    return file;
  }
}
