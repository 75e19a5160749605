// The 3D render's procedural textures, painted on canvases of the document
// the render lives in: the deck's taped metre grid, the drapes' pleats, the
// wall names, a fixture's address display, the eight gobos, the smoke puff.
// No image files to ship or cache.

const GOBO_PX = 128;
/** The gobos in slot order: 0 open, then slots 1-7. */
export const GOBO_NAMES = Object.freeze(['open', 'dots', 'star', 'triangles', 'swirl', 'bars', 'flower', 'breakup']);

function canvasOf(doc, w, h) {
  const canvas = doc.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  return canvas;
}

/** One metre of deck: satin grey-black with tape along two edges, so repeats draw the grid. */
export function deckCanvas(doc) {
  const c = canvasOf(doc, 256, 256);
  const g = c.getContext('2d');
  g.fillStyle = '#1a1f26';
  g.fillRect(0, 0, 256, 256);
  // A faint grain, so the satin catches light unevenly.
  for (let i = 0; i < 900; i++) {
    const v = 22 + ((i * 37) % 11);
    g.fillStyle = `rgb(${v},${v + 4},${v + 9})`;
    g.fillRect((i * 97) % 256, (i * 61) % 256, 2, 2);
  }
  g.fillStyle = '#3a4553';
  g.fillRect(0, 0, 256, 3);
  g.fillRect(0, 0, 3, 256);
  return c;
}

/** A drape's pleats as a normal map: folds running up and down. */
export function pleatCanvas(doc) {
  const c = canvasOf(doc, 128, 8);
  const g = c.getContext('2d');
  for (let x = 0; x < 128; x++) {
    const slope = Math.cos((x / 128) * Math.PI * 2 * 4);
    const nx = Math.round(128 + 110 * slope);
    g.fillStyle = `rgb(${nx},128,${Math.round(255 - 60 * Math.abs(slope))})`;
    g.fillRect(x, 0, 1, 8);
  }
  return c;
}

/** A wall's name, light on transparent, 6.4 times as wide as high. */
export function labelCanvas(doc, text) {
  const c = canvasOf(doc, 1024, 160);
  const g = c.getContext('2d');
  g.fillStyle = '#8fa0b4';
  g.font = 'bold 120px sans-serif';
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  const spaced = text.split('').join(String.fromCharCode(0x200a));
  g.fillText(spaced, 512, 84, 1000);
  return c;
}

/** A fixture's address display: "d017" in its colour on black. */
export function displayCanvas(doc, text, colour) {
  const c = canvasOf(doc, 128, 48);
  const g = c.getContext('2d');
  g.fillStyle = '#050505';
  g.fillRect(0, 0, 128, 48);
  g.fillStyle = colour;
  g.font = 'bold 36px monospace';
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.fillText(text, 64, 26);
  return c;
}

/** "d" and the start address in three digits. */
export function displayText(addr) {
  return 'd' + String(Math.max(0, Math.min(999, Math.round(Number(addr) || 0)))).padStart(3, '0');
}

function drawGobo(g, name) {
  const r = GOBO_PX / 2;
  g.fillStyle = '#fff';
  g.strokeStyle = '#fff';
  g.save();
  g.translate(r, r);
  const disc = (x, y, rad) => {
    g.beginPath();
    g.arc(x, y, rad, 0, Math.PI * 2);
    g.fill();
  };
  const poly = (pts) => {
    g.beginPath();
    pts.forEach(([x, y], k) => (k ? g.lineTo(x, y) : g.moveTo(x, y)));
    g.closePath();
    g.fill();
  };
  switch (name) {
    case 'open':
      disc(0, 0, r * 0.9);
      break;
    case 'dots':
      for (let k = 0; k < 8; k++) disc(Math.cos((k * Math.PI) / 4) * r * 0.6, Math.sin((k * Math.PI) / 4) * r * 0.6, r * 0.14);
      break;
    case 'star': {
      const pts = [];
      for (let k = 0; k < 10; k++) {
        const rad = (k % 2 ? 0.35 : 0.88) * r;
        const a = (k * Math.PI) / 5 - Math.PI / 2;
        pts.push([Math.cos(a) * rad, Math.sin(a) * rad]);
      }
      poly(pts);
      break;
    }
    case 'triangles':
      for (let k = 0; k < 3; k++) {
        const a = (k * 2 * Math.PI) / 3 - Math.PI / 2;
        const cx = Math.cos(a) * r * 0.5;
        const cy = Math.sin(a) * r * 0.5;
        poly([0, 1, 2].map((j) => [cx + Math.cos(a + (j * 2 * Math.PI) / 3) * r * 0.3,
          cy + Math.sin(a + (j * 2 * Math.PI) / 3) * r * 0.3]));
      }
      break;
    case 'swirl':
      g.lineWidth = r * 0.13;
      for (let k = 0; k < 3; k++) {
        g.beginPath();
        for (let s = 0; s <= 40; s++) {
          const t = s / 40;
          const a = t * Math.PI * 1.6 + (k * 2 * Math.PI) / 3;
          const rad = t * r * 0.85;
          if (s === 0) g.moveTo(Math.cos(a) * rad, Math.sin(a) * rad);
          else g.lineTo(Math.cos(a) * rad, Math.sin(a) * rad);
        }
        g.stroke();
      }
      break;
    case 'bars':
      for (let k = -2; k <= 2; k++) g.fillRect(k * r * 0.34 - r * 0.09, -r * 0.85, r * 0.18, r * 1.7);
      break;
    case 'flower':
      for (let k = 0; k < 6; k++) {
        g.save();
        g.rotate((k * Math.PI) / 3);
        g.beginPath();
        g.ellipse(0, -r * 0.45, r * 0.16, r * 0.4, 0, 0, Math.PI * 2);
        g.fill();
        g.restore();
      }
      disc(0, 0, r * 0.15);
      break;
    default:
      // A breakup: scattered blobs, the same every time.
      for (let k = 0; k < 26; k++) {
        const a = k * 2.39996;
        const rad = Math.sqrt((k + 0.5) / 26) * r * 0.85;
        disc(Math.cos(a) * rad, Math.sin(a) * rad, r * (0.06 + 0.05 * ((k * 7) % 3)));
      }
  }
  g.restore();
}

/** The gobos, each white on black, softened by a 1.6-pixel blur. */
export function goboCanvases(doc) {
  return GOBO_NAMES.map((name) => {
    const raw = canvasOf(doc, GOBO_PX, GOBO_PX);
    drawGobo(raw.getContext('2d'), name);
    const c = canvasOf(doc, GOBO_PX, GOBO_PX);
    const g = c.getContext('2d');
    g.fillStyle = '#000';
    g.fillRect(0, 0, GOBO_PX, GOBO_PX);
    g.filter = 'blur(1.6px)';
    g.drawImage(raw, 0, 0);
    return c;
  });
}

/** A soft round puff of smoke, brightest in the middle. */
export function puffCanvas(doc) {
  const c = canvasOf(doc, 64, 64);
  const g = c.getContext('2d');
  const grad = g.createRadialGradient(32, 32, 0, 32, 32, 32);
  grad.addColorStop(0, 'rgba(255,255,255,1)');
  grad.addColorStop(0.5, 'rgba(255,255,255,0.55)');
  grad.addColorStop(1, 'rgba(255,255,255,0)');
  g.fillStyle = grad;
  g.fillRect(0, 0, 64, 64);
  return c;
}
