// The shader of a head's volumetric beam. The cone is drawn with back faces
// only, so each pixel it covers gets one fragment where the view ray leaves
// the cone; the entry is solved here (the cone's side or either cap, or the
// eye when it stands inside the beam) and BEAM_STEPS jittered samples between
// entry and exit add up gobo × soft edge × nearness × drifting dust ×
// falloff, as vis3d-beam.js sums them. The result is added to what is behind
// it, as light adds. Local space: the lens at the origin, the beam down −y.

import * as THREE from '../../vendor/three/three.module.js';
import { BEAM_STEPS } from './vis3d-beam.js';

const vertexShader = /* glsl */ `
uniform float uR0;
uniform float uR1;
uniform float uLen;
varying vec3 vLocal;
void main() {
  // The geometry is a unit cylinder from y = 0 (the lens) to y = -1.
  float t = -position.y;
  float r = mix(uR0, uR1, t);
  vec3 p = vec3(position.x * r, -t * uLen, position.z * r);
  vLocal = p;
  gl_Position = projectionMatrix * modelViewMatrix * vec4(p, 1.0);
}
`;

const fragmentShader = /* glsl */ `
#define STEPS ${BEAM_STEPS}
uniform float uR0;
uniform float uR1;
uniform float uLen;
uniform vec3 uEye;
uniform vec3 uColor;
uniform float uLit;
uniform float uHaze;
uniform float uTime;
uniform sampler2D uGobo;
varying vec3 vLocal;

float hash(vec3 p) {
  p = fract(p * 0.3183099 + 0.1);
  p *= 17.0;
  return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}
float noise(vec3 x) {
  vec3 i = floor(x);
  vec3 f = fract(x);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(mix(hash(i), hash(i + vec3(1, 0, 0)), f.x), mix(hash(i + vec3(0, 1, 0)), hash(i + vec3(1, 1, 0)), f.x), f.y),
             mix(mix(hash(i + vec3(0, 0, 1)), hash(i + vec3(1, 0, 1)), f.x), mix(hash(i + vec3(0, 1, 1)), hash(i + vec3(1, 1, 1)), f.x), f.y), f.z);
}
float radiusAt(float s) { return uR0 + (uR1 - uR0) * (s / uLen); }
// A point of the ray is on the cone's surface between its caps.
bool onSide(vec3 p) { float s = -p.y; return s >= 0.0 && s <= uLen; }
bool inCap(vec3 p, float s) { return length(p.xz) <= radiusAt(s); }

void main() {
  vec3 d = vLocal - uEye;
  float tExit = length(d);
  d /= tExit;
  float k = (uR1 - uR0) / uLen;
  float es = -uEye.y;
  float ds = -d.y;
  float tEntry = tExit;
  // The side: x² + z² = (r0 + k s)².
  float base = uR0 + k * es;
  float a = d.x * d.x + d.z * d.z - k * k * ds * ds;
  float b = 2.0 * (uEye.x * d.x + uEye.z * d.z - k * ds * base);
  float c = uEye.x * uEye.x + uEye.z * uEye.z - base * base;
  float disc = b * b - 4.0 * a * c;
  if (abs(a) > 1e-7 && disc >= 0.0) {
    float q = sqrt(disc);
    for (int n = 0; n < 2; n++) {
      float t = (-b + (n == 0 ? -q : q)) / (2.0 * a);
      if (t > 0.0 && t < tExit - 1e-3 && onSide(uEye + d * t) && base + k * ds * t >= 0.0) tEntry = min(tEntry, t);
    }
  }
  // The caps: s = 0 at the lens, s = len where it lands.
  if (abs(ds) > 1e-7) {
    float t0 = (0.0 - es) / ds;
    if (t0 > 0.0 && t0 < tExit - 1e-3 && inCap(uEye + d * t0, 0.0)) tEntry = min(tEntry, t0);
    float t1 = (uLen - es) / ds;
    if (t1 > 0.0 && t1 < tExit - 1e-3 && inCap(uEye + d * t1, uLen)) tEntry = min(tEntry, t1);
  }
  // No way in found before the exit: the eye is inside the beam.
  if (tEntry >= tExit) tEntry = 0.0;

  float stepLen = (tExit - tEntry) / float(STEPS);
  float jitter = hash(vec3(gl_FragCoord.xy, uTime * 7.0));
  float sum = 0.0;
  for (int n = 0; n < STEPS; n++) {
    vec3 p = uEye + d * (tEntry + (float(n) + jitter) * stepLen);
    float s = -p.y;
    if (s < 0.0 || s > uLen) continue;
    float radius = radiusAt(s);
    vec2 across = p.xz / radius;
    float r = length(across);
    if (r >= 1.0) continue;
    float gobo = texture2D(uGobo, across * 0.5 + 0.5).r;
    float edge = 1.0 - smoothstep(0.72, 1.0, r);
    float near = clamp(pow(0.16 / radius, 1.15), 0.0, 5.0);
    float dust = 0.45 + 1.1 * noise(p * 2.2 + vec3(0.0, uTime * 0.12, uTime * 0.07));
    float left = uLen - s;
    float landing = left >= 0.35 ? 1.0 : 0.4 + 0.6 * max(left, 0.0) / 0.35;
    sum += gobo * edge * near * dust * exp(-0.06 * s) * landing;
  }
  float light = sum * stepLen * (0.30 + 1.9 * uHaze) * 1.6 * uLit;
  gl_FragColor = vec4(uColor * light, 1.0);
}
`;

/** The beam's unit geometry: a closed cylinder from y = 0 down to y = −1, shared by every beam. */
export function beamGeometry() {
  const geometry = new THREE.CylinderGeometry(1, 1, 1, 32, 1, false);
  geometry.translate(0, -0.5, 0);
  return geometry;
}

/** A beam's material, one per head (its own colour, size and gobo). */
export function beamMaterial() {
  return new THREE.ShaderMaterial({
    uniforms: {
      uR0: { value: 0.02 },
      uR1: { value: 0.5 },
      uLen: { value: 1 },
      uEye: { value: new THREE.Vector3() },
      uColor: { value: new THREE.Color(1, 1, 1) },
      uLit: { value: 0 },
      uHaze: { value: 0 },
      uTime: { value: 0 },
      uGobo: { value: null },
    },
    vertexShader,
    fragmentShader,
    side: THREE.BackSide,
    transparent: true,
    depthWrite: false,
    blending: THREE.AdditiveBlending,
    fog: false,
  });
}
