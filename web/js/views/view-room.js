// The Rig tab's room boxes (width, depth, height, truss length and height)
// and "↔ Spread evenly". A box shows the stored value whenever it does not
// have the keyboard focus, and again as soon as an entry is committed.

import { setIdleValue } from './view-kit.js';

export class RoomView {
  constructor(doc) {
    this.doc = doc;
    this.boxes = [...doc.querySelectorAll('input[data-room]')];
    this.spread = doc.getElementById('spread-btn');
  }

  bind(c) {
    for (const box of this.boxes) {
      box.addEventListener('change', () => {
        c.setRoom(box.dataset.room, box.value);
        box.value = String(c.room[box.dataset.room]);
      });
    }
    this.spread.addEventListener('click', () => c.spreadEvenly());
  }

  renderRoom(room) {
    for (const box of this.boxes) setIdleValue(box, room[box.dataset.room]);
  }
}
