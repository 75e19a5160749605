// Which fixtures of the 3D render light the room. A GPU can afford only so
// many lights and shadow maps, so moving heads are served first (they are the
// lights people aim), then the washes; past the budget a fixture still glows
// on its own model but lights nothing. Foggers light their jet with a point
// light while the spots last, without using one up; hazers never get one.

/** Spotlights in all. */
export const MAX_SPOTS = 24;
/** Heads that cast shadows and project their gobos. */
export const MAX_SHADOWED = 8;
/** A fogger's point light reaches this far, in metres. */
export const FOG_LIGHT_RANGE = 4;

/**
 * Heads that may cast shadows on a GPU with this many texture units: each
 * needs a shadow map and a light map, and the materials keep 8 for
 * themselves.
 */
export function shadowCap(textureUnits) {
  const units = Number.isFinite(textureUnits) ? textureUnits : 16;
  return Math.max(0, Math.min(MAX_SHADOWED, Math.floor((units - 8) / 2)));
}

/**
 * The light each fixture gets, by stage order.
 * @param {string[]} kinds fixture index → kind
 * @param {number[]} order the stage order (fixture indices)
 * @param {number} textureUnits the GPU's texture units
 * @returns {{light: ('spot'|'point'|null)[], shadow: boolean[]}} by fixture index
 */
export function lightBudget(kinds, order, textureUnits) {
  const light = kinds.map(() => null);
  const shadow = kinds.map(() => false);
  const inOrder = order.filter((i) => i >= 0 && i < kinds.length);
  let spots = 0;
  let shadows = 0;
  const cap = shadowCap(textureUnits);
  for (const i of inOrder) {
    if (kinds[i] !== 'head' || spots >= MAX_SPOTS) continue;
    light[i] = 'spot';
    spots++;
    if (shadows < cap) {
      shadow[i] = true;
      shadows++;
    }
  }
  for (const i of inOrder) {
    if ((kinds[i] === 'bar' || kinds[i] === 'par') && spots < MAX_SPOTS) {
      light[i] = 'spot';
      spots++;
    }
  }
  for (const i of inOrder) if (kinds[i] === 'fogger' && spots < MAX_SPOTS) light[i] = 'point';
  return { light, shadow };
}
