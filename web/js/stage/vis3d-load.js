// Loads the 3D render only when the stage asks for it, so a page whose
// graphics library is missing (or fails to load) still starts: the render
// is simply not there and the flat stage view carries on. Where WebGL draws
// in software the render is not wanted, and that is found out first, before
// the graphics library is loaded at all. This module imports neither the
// render nor three.js itself.

/**
 * The render's class, or the reason it could not be had: 'software' (with
 * the renderer's name) when rendererName names a renderer that draws on the
 * CPU — the module is then never loaded.
 * @param {() => Promise<{Vis3D: Function}>} [importer]
 * @param {{rendererName?: (() => string|null)|null}} [check] the WebGL renderer's name, read before
 *   loading; null (or none) to load whatever draws
 * @returns {Promise<{Vis3D: Function}|{error: string, renderer?: string}>}
 */
export async function loadVis3D(importer = () => import('./vis3d.js'), { rendererName = null } = {}) {
  try {
    const name = rendererName ? rendererName() : null;
    if (isSoftwareRenderer(name)) return { error: 'software', renderer: String(name) };
    const mod = await importer();
    if (typeof mod?.Vis3D?.create !== 'function') return { error: 'the module has no render in it' };
    return { Vis3D: mod.Vis3D };
  } catch (err) {
    return { error: (err && typeof err.message === 'string' && err.message) || String(err) || 'unknown error' };
  }
}

/**
 * The name of the WebGL renderer a document would get, from a scratch
 * context that is let go at once; null when there is no context at all.
 * @param {Document} doc
 * @returns {string|null}
 */
export function webglRendererName(doc) {
  const canvas = doc.createElement('canvas');
  const gl = canvas.getContext('webgl2') ?? canvas.getContext('webgl');
  if (!gl) return null;
  const info = gl.getExtension('WEBGL_debug_renderer_info');
  const name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) ?? '');
  gl.getExtension('WEBGL_lose_context')?.loseContext();
  return name;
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
