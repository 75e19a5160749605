// Loads the 3D render only when the stage asks for it, so a page whose
// graphics library is missing (or fails to load) still starts: the render
// is simply not there and the flat stage view carries on.

/**
 * The render's class, or the reason it could not be had.
 * @param {() => Promise<{Vis3D: Function}>} [importer]
 * @returns {Promise<{Vis3D: Function}|{error: string}>}
 */
export async function loadVis3D(importer = () => import('./vis3d.js')) {
  try {
    const mod = await importer();
    if (typeof mod?.Vis3D?.create !== 'function') return { error: 'the module has no render in it' };
    return { Vis3D: mod.Vis3D };
  } catch (err) {
    return { error: (err && typeof err.message === 'string' && err.message) || String(err) || 'unknown error' };
  }
}

/**
 * True for a WebGL renderer that draws on the CPU. Such a renderer takes
 * about a second a frame for the stage's render and seconds to build its
 * shaders, holding up the page that runs the show, so the render is not
 * started on one.
 */
export function isSoftwareRenderer(name) {
  return /llvmpipe|softpipe|swiftshader|software|swrast/i.test(String(name ?? ''));
}
