// Smoke and bubbles of the 3D render as camera-facing sprites: one point
// sprite per puff, sized to its radius at its depth, coloured by whatever
// lights it, and a hazer's bubbles as thin-film spheres with a rainbow rim.

import * as THREE from '../../vendor/three/three.module.js';

const PUFF_CAPACITY = 2400;
const BUBBLE_CAPACITY = 480;

const puffVertex = /* glsl */ `
attribute float aSize;
attribute vec4 aTint;
uniform float uScale;
varying vec4 vTint;
void main() {
  vec4 mv = modelViewMatrix * vec4(position, 1.0);
  gl_PointSize = clamp(aSize * 2.0 * uScale / max(0.05, -mv.z), 1.0, 1024.0);
  vTint = aTint;
  gl_Position = projectionMatrix * mv;
}
`;
const puffFragment = /* glsl */ `
uniform sampler2D uSprite;
varying vec4 vTint;
void main() {
  float a = texture2D(uSprite, gl_PointCoord).a * vTint.a;
  if (a < 0.002) discard;
  gl_FragColor = vec4(vTint.rgb, a);
}
`;
const bubbleFragment = /* glsl */ `
varying vec4 vTint;
void main() {
  vec2 p = gl_PointCoord * 2.0 - 1.0;
  float r = length(p);
  if (r > 1.0) discard;
  float rim = smoothstep(0.72, 0.95, r) * (1.0 - smoothstep(0.95, 1.0, r));
  float hue = atan(p.y, p.x) * 0.5 + r * 3.0;
  vec3 film = 0.5 + 0.5 * cos(6.2831 * (vec3(0.0, 0.33, 0.67) + hue));
  gl_FragColor = vec4(film * (0.5 + vTint.rgb), rim * 0.8 + 0.04);
}
`;

function cloud(capacity, fragmentShader, sprite, blending) {
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.BufferAttribute(new Float32Array(capacity * 3), 3).setUsage(THREE.DynamicDrawUsage));
  geometry.setAttribute('aSize', new THREE.BufferAttribute(new Float32Array(capacity), 1).setUsage(THREE.DynamicDrawUsage));
  geometry.setAttribute('aTint', new THREE.BufferAttribute(new Float32Array(capacity * 4), 4).setUsage(THREE.DynamicDrawUsage));
  geometry.setDrawRange(0, 0);
  const material = new THREE.ShaderMaterial({
    uniforms: { uScale: { value: 500 }, uSprite: { value: sprite } },
    vertexShader: puffVertex,
    fragmentShader,
    transparent: true,
    depthWrite: false,
    blending,
  });
  const points = new THREE.Points(geometry, material);
  points.frustumCulled = false;
  points.userData.capacity = capacity;
  return points;
}

export class Particles {
  /** @param {THREE.Texture} sprite a soft round puff */
  constructor(sprite) {
    this.puffs = cloud(PUFF_CAPACITY, puffFragment, sprite, THREE.NormalBlending);
    this.bubbles = cloud(BUBBLE_CAPACITY, bubbleFragment, null, THREE.NormalBlending);
    this.puffs.renderOrder = 2;
    this.bubbles.renderOrder = 3;
    this.puffs.visible = false;
    this.bubbles.visible = false;
  }

  /** Pixels per metre at one metre's depth, for the canvas height in device pixels. */
  setScale(pixelsPerUnit) {
    this.puffs.material.uniforms.uScale.value = pixelsPerUnit;
    this.bubbles.material.uniforms.uScale.value = pixelsPerUnit;
  }

  /**
   * @param {{x,y,z,r:number, tint:{r,g,b}, alpha:number}[]} puffs
   * @param {{x,y,z,r:number}[]} bubbles
   */
  update(puffs, bubbles) {
    fill(this.puffs, puffs, (p) => [p.tint.r, p.tint.g, p.tint.b, p.alpha]);
    fill(this.bubbles, bubbles, () => [0.2, 0.2, 0.25, 1]);
  }
}

function fill(points, list, tintOf) {
  const g = points.geometry;
  const n = Math.min(list.length, points.userData.capacity);
  const pos = g.attributes.position.array;
  const size = g.attributes.aSize.array;
  const tint = g.attributes.aTint.array;
  for (let k = 0; k < n; k++) {
    const p = list[k];
    pos[k * 3] = p.x;
    pos[k * 3 + 1] = p.y;
    pos[k * 3 + 2] = p.z;
    size[k] = p.r;
    const t = tintOf(p);
    tint[k * 4] = t[0];
    tint[k * 4 + 1] = t[1];
    tint[k * 4 + 2] = t[2];
    tint[k * 4 + 3] = t[3];
  }
  g.setDrawRange(0, n);
  // An empty cloud is not drawn at all (a draw of nothing is a GPU warning).
  points.visible = n > 0;
  g.attributes.position.needsUpdate = true;
  g.attributes.aSize.needsUpdate = true;
  g.attributes.aTint.needsUpdate = true;
}
