// The thread shaders. Each stitch segment is one instance of a unit quad,
// widened to the thread in the vertex stage; the fragment stage shapes two
// twisted plies with round caps, lights them and adds sheen, glints and the
// sunken needle points. Every per-pixel detail is taken from world
// millimetres, so zooming and panning change uniforms only.

export const VERTEX_SHADER = `#version 300 es
precision highp float;
layout(location = 0) in vec2 aQuad;
layout(location = 1) in vec4 aSeg;
layout(location = 2) in vec3 aCol;
layout(location = 3) in float aDepth;
uniform vec2 uRes;
uniform float uScale;
uniform vec2 uTrans;
uniform float uWidth;
uniform vec2 uShift;
// The index of the draw's first instance in the range drawn: a range drawn in
// several calls keeps each segment's jitter.
uniform int uInstanceBase;
// The device pixels (left, top, right, bottom) a segment must reach to be
// drawn: a part of the canvas leaves out what lies wholly beyond it.
uniform vec4 uKeep;
out vec2 vLocal;
out vec3 vCol;
out float vLen;
out float vJit;
out float vSlim;
out float vAlongMm;
out float vPerpMm;
void main() {
  float h = fract(sin(float(gl_InstanceID + uInstanceBase) * 12.9898) * 43758.5453);
  vJit = 0.97 + 0.06 * h;
  vec2 a = aSeg.xy * uScale + uTrans;
  vec2 b = aSeg.zw * uScale + uTrans;
  // The quad lies within the thread's width (and the shadow's shift) of its ends.
  float reach = uWidth + max(abs(uShift.x), abs(uShift.y));
  vec2 lo = min(a, b) - reach;
  vec2 hi = max(a, b) + reach;
  if (hi.x < uKeep.x || hi.y < uKeep.y || lo.x > uKeep.z || lo.y > uKeep.w) {
    gl_Position = vec4(0.0, 0.0, -2.0, 1.0);
    return;
  }
  vec2 d = b - a;
  float len = length(d);
  vec2 t = len > 0.0 ? d / len : vec2(1.0, 0.0);
  vec2 n = vec2(-t.y, t.x);
  float w = uWidth;
  // A segment shorter than the thread is the turn into the next needle
  // point: drawn narrower, so serpentine turns do not become bright beads.
  float slim = clamp(len / (w * 1.2), 0.5, 1.0);
  // Half a (thinned) width beyond each end: the round caps.
  vec2 pos = (a + b) * 0.5 + t * (aQuad.x * (len + w * slim)) + n * (aQuad.y * w * slim) + uShift;
  vec2 mm = (pos - uTrans - uShift) / uScale;
  vAlongMm = dot(mm, t);
  vPerpMm = dot(mm, n);
  vLocal = aQuad * 2.0;
  vCol = aCol;
  vLen = len;
  vSlim = slim;
  vec2 clip = pos / uRes * 2.0 - 1.0;
  gl_Position = vec4(clip.x, -clip.y, 1.0 - 2.0 * aDepth, 1.0);
}
`;

export const FRAGMENT_SHADER = `#version 300 es
precision highp float;
in vec2 vLocal;
in vec3 vCol;
in float vLen;
in float vJit;
in float vSlim;
in float vAlongMm;
in float vPerpMm;
uniform float uWidth;
uniform vec3 uLight;
uniform float uHeight;
uniform float uTwist;
uniform float uTwistMm;
uniform float uPlyOffset;
uniform float uGloss;
uniform float uCoverage;
uniform float uFine;
uniform float uShadow;
uniform float uDetail;
out vec4 outColor;
const float PI = 3.14159265358979;
const int PLIES = 2;
void main() {
  float x = vLocal.x;
  float q = vLocal.y;
  float w = uWidth;
  float ext = vLen + w * vSlim;
  float over = max(0.0, abs(x) * ext * 0.5 - vLen * 0.5);
  float capped = over / (w * 0.5 * vSlim + 0.0001);
  float r = sqrt(q * q + capped * capped);
  if (uShadow > 0.5) {
    if (r > 1.08) discard;
    outColor = vec4(0.0, 0.0, 0.0, 0.22 * smoothstep(1.08, 0.4, r) * uCoverage);
    return;
  }
  if (r > 1.0) discard;
  // The threshold tests the shape, not the coverage, so thin threads fade rather than vanish. It depends on the
  // distance alone, so it is tested before any shading: the rim it drops costs nothing more.
  float shape = smoothstep(1.0, 0.86, r);
  if (shape < 0.22) discard;
  float along = x * ext * 0.5;
  // The second term shifts the phase per row, so neighbouring rows do not twist in step.
  float phase = vAlongMm / max(uTwistMm, 0.001) * 2.0 * PI + vPerpMm * 2.4;
  float fine = uFine;
  float amp = uPlyOffset * fine;
  float rPly = mix(1.0, 1.0 - amp, fine);
  float bestH = -1e9;
  float dq = 0.0;
  float slope = 0.0;
  float c = 0.0;
  bool covered = false;
  for (int i = 0; i < PLIES; i++) {
    float ph = phase + float(i) * PI;
    float ci = amp * cos(ph);
    float di = (q - ci) / max(rPly, 0.001);
    if (abs(di) > 1.0) continue;
    float hi = sqrt(max(1.0 - di * di, 0.0)) * uHeight * rPly + amp * sin(ph) * uHeight;
    if (hi > bestH) {
      bestH = hi;
      dq = di;
      slope = -amp * sin(ph);
      c = ci;
      covered = true;
    }
  }
  // The silhouette pinches between the plies.
  if (!covered) discard;
  float root = max(sqrt(max(1.0 - dq * dq, 0.0)), 0.001);
  vec2 nyz = normalize(vec2(uHeight * dq / root, 1.0));
  vec3 n = normalize(vec3(slope * 1.6 * fine, nyz.x, nyz.y));
  float tAlong = clamp(x, -1.0, 1.0);
  float profile = 1.0 - 2.0 * smoothstep(-0.55, 0.1, tAlong) + smoothstep(0.55, 1.0, tAlong);
  float longShade = 1.0 - 0.26 * profile;
  vec3 L = normalize(uLight);
  float diffuse = max(dot(n, L), 0.0);
  vec3 H = normalize(L + vec3(0.0, 0.0, 1.0));
  float nh = max(dot(n, H), 0.0);
  float specular = pow(nh, 26.0);
  vec3 specColor = mix(vec3(1.0), vCol, 0.4);
  float twistK = 2.0 * PI / max(uTwist, 1.0) * (w * 0.5);
  vec3 T = normalize(vec3(1.0, slope * twistK, c * twistK * uHeight));
  float th = dot(T, H);
  float sheen = pow(sqrt(max(1.0 - th * th, 0.0)), 20.0) * smoothstep(-0.05, 0.40, diffuse);
  float glint = pow(nh, 120.0) * uDetail;
  float plyDepth = clamp(-slope / max(amp, 0.001), -1.0, 1.0);
  float plyShade = mix(1.0, 0.68 + 0.32 * (0.5 + 0.5 * plyDepth), fine);
  float striation = 1.0 + 0.05 * fine * uDetail * sin(dq * 14.0 + phase * 2.0);
  float distEnd = ext * 0.5 - abs(along);
  float endZone = (1.0 - smoothstep(0.0, w * 0.55, distEnd)) * fine;
  float groove = 1.0 - (0.20 * (1.0 - root)) * (0.35 + 0.65 * uDetail);
  // Weights calibrated on dense fills at 0.3 mm rows, 12 px per mm: white
  // peaks near 1.05, so only its highlights clip (about 1 % of the pixels),
  // and a mid purple averages about 62 of 255. The sheen is a broad wash
  // along a thread lying flat, not a narrow highlight, so its weight stays
  // small; a diffuse weight rising with the detail would clip white when
  // zoomed in.
  vec3 color = (vCol * (0.20 + 0.55 * diffuse) * longShade * plyShade * striation * groove * (1.0 - 0.10 * endZone)
    + specColor * ((0.12 * specular + 0.16 * sheen + 0.36 * glint) * uGloss * (1.0 - endZone))) * vJit;
  outColor = vec4(color, shape * uCoverage);
}
`;
