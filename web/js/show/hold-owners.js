// Who holds each of the rail's machines. The fog and the flash can be held
// from two places at once — the F or J key and the rail's button — and
// letting go of one must not end what the other still holds: a machine stops
// when the last hand holding it lets go, and a hand letting go of what it
// never held ends nothing (a pointer passing over a button is not a hold).

export class HoldOwners {
  constructor() {
    /** machine → the hands holding it. */
    this._owners = new Map();
  }

  /** `owner` holds `machine` from now on. */
  take(machine, owner) {
    let owners = this._owners.get(machine);
    if (!owners) this._owners.set(machine, (owners = new Set()));
    owners.add(owner);
  }

  /**
   * `owner` lets go of `machine`.
   * @returns {boolean} whether the machine stops now: `owner` held it and nobody else does
   */
  drop(machine, owner) {
    const owners = this._owners.get(machine);
    if (!owners?.delete(owner)) return false;
    return owners.size === 0;
  }

  /** The machine stopped, however it stopped: nobody holds it any more. */
  clear(machine) {
    this._owners.delete(machine);
  }
}
