#pragma once
// GLSL 3.30 sources of the OpenGL backend.
//
// The scene shader is compiled once per variant: SHADING (0 lit, lambert or toon; 2 unlit;
// 3 water), SHADOWS (0/1: samples the shadow map), SKINNED (0/1) and TEXTURED (0/1) are #defined after the
// version line. A software rasterizer runs every side of a branch on a uniform, so one
// program with all of them paid for water and shadow taps on every pixel.
//
// A software rasterizer pays for every instruction of the fragment shader on every pixel:
// what is the same across a face (the sun's and the hemisphere's light of a flat face, the
// material colour, the shadow-map coordinates) is worked out per corner in the vertex shader.
//
// Shadows of the static casters come from a depth map kept across frames. The moving casters'
// shadows are drawn in the view itself, after the opaque scene: each caster's mesh flattened
// along the sun onto the ground under it, multiplying what is there by as much darkness as the
// map's shadows give the ground (kFlatShadow*).

namespace engine::render::shaders {

inline constexpr const char* kMainVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in float aBone;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uLightViewProj;
uniform mat4 uBones[32];
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform vec3 uAmbient;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uEye;
uniform float uTime;
uniform vec3 uWave; // height, length, speed
out vec4 vColor;  // the material's colour times the vertex colour
out vec3 vToEye;  // from the surface to the eye: the fog's distance, the water's view
#if SHADING == 0
out vec3 vAmbient;  // the hemisphere's light on the front of the face
out float vSun;     // the sun's cosine on the front of the face (negative: turned away)
#endif
#if SHADING == 3
out vec2 vWorldXZ;
#endif
#if TEXTURED
out vec2 vUv;
#endif
#if SHADOWS
out vec3 vShadow;  // shadow-map coordinates and depth, 0 … 1 (the light's projection is orthographic)
#endif
float WaveHeight(vec2 p) {
  float k = 6.2831853 / max(uWave.y, 0.01);
  float t = uTime * uWave.z;
  return uWave.x * (sin(p.x * k + t) * 0.6 + sin((p.x * 0.6 + p.y * 0.8) * k * 1.37 + t * 1.3) * 0.4);
}
void main() {
  vec4 p = vec4(aPos, 1.0);
  vec3 n = aNormal;
#if SKINNED
  mat4 b = uBones[int(aBone + 0.5)];
  p = b * p;
  n = mat3(b) * n;
#endif
  vec4 w = uModel * p;
#if SHADING == 3
  w.y += WaveHeight(w.xz);
  vWorldXZ = w.xz;
#endif
  vColor = uColor * aColor;
  vToEye = uEye - w.xyz;
#if SHADING == 0
  // The meshes are flat-shaded: the three corners of a face share its normal, so the light
  // worked out here is the light of every pixel of the face.
  vec3 N = normalize(uNormalMat * n);
  vSun = dot(N, -normalize(uLightDir));
  vAmbient = uAmbient + mix(uAmbientGround, uAmbientSky, N.y * 0.5 + 0.5);
#endif
#if TEXTURED
  vUv = aUv;
#endif
#if SHADOWS
  vShadow = (uLightViewProj * w).xyz * 0.5 + 0.5;
#endif
  gl_Position = uViewProj * w;
}
)";

inline constexpr const char* kMainFragment = R"(#version 330 core
in vec4 vColor;
in vec3 vToEye;
#if SHADING == 0
in vec3 vAmbient;
in float vSun;
#endif
#if SHADING == 3
in vec2 vWorldXZ;
#endif
#if TEXTURED
in vec2 vUv;
#endif
#if SHADOWS
in vec3 vShadow;
#endif
uniform int uShading;      // 0 lambert, 1 toon, 2 unlit, 3 water
uniform vec3 uEmission;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;  // the static casters, kept across frames
uniform float uShadowStrength;
uniform float uShadowTexel;
uniform vec4 uShadowClip;  // where the lookup applies, in map coordinates: min x, min y, max x, max y
uniform float uShadowBias;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFogColor;
uniform vec2 uFogScale;    // fog = distance * x + y (0, 0 without fog)
uniform float uToonBands;
uniform vec4 uDeep;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform float uTime;
uniform vec3 uWave;
out vec4 oColor;
#if SHADOWS
// Four filtered compares half a texel apart: the same soft 3 × 3 texel edge as nine taps.
float Taps(sampler2DShadow map, vec2 at, float z) {
  vec2 o = vec2(0.75 * uShadowTexel);
  float sum = texture(map, vec3(at + vec2(-o.x, -o.y), z));
  sum += texture(map, vec3(at + vec2(o.x, -o.y), z));
  sum += texture(map, vec3(at + vec2(-o.x, o.y), z));
  sum += texture(map, vec3(at + vec2(o.x, o.y), z));
  return sum * 0.25;
}
#endif
float ShadowLight() {
#if SHADOWS
  vec3 s = vShadow;
  if (s.x <= uShadowClip.x || s.y <= uShadowClip.y || s.x >= uShadowClip.z || s.y >= uShadowClip.w || s.z >= 1.0)
    return 1.0;
  return Taps(uShadowMap, s.xy, s.z - uShadowBias);
#else
  return 1.0;
#endif
}
vec3 Ambient(vec3 n) { return uAmbient + mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5); }
void main() {
  vec4 base = vColor;
#if TEXTURED
  base *= texture(uTexture, vUv);
#endif
  vec3 col;
  float alpha = base.a;
#if SHADING == 2
  col = base.rgb;
#elif SHADING == 3
  {
    // Water: the surface normal from the slope of the waves.
    vec3 L = -normalize(uLightDir);
    vec3 V = normalize(vToEye);
    float k = 6.2831853 / max(uWave.y, 0.01);
    float t = uTime * uWave.z;
    float dx = uWave.x * (cos(vWorldXZ.x * k + t) * 0.6 * k +
                          cos((vWorldXZ.x * 0.6 + vWorldXZ.y * 0.8) * k * 1.37 + t * 1.3) * 0.4 * k * 1.37 * 0.6);
    float dz = uWave.x * cos((vWorldXZ.x * 0.6 + vWorldXZ.y * 0.8) * k * 1.37 + t * 1.3) * 0.4 * k * 1.37 * 0.8;
    vec3 N = normalize(vec3(-dx, 1.0, -dz));
    float fresnel = pow(1.0 - max(dot(N, V), 0.0), 3.0);
    float diffuse = max(dot(N, L), 0.0) * mix(1.0, ShadowLight(), uShadowStrength);
    vec3 body = mix(uDeep.rgb, base.rgb, 0.35 + 0.4 * diffuse);
    vec3 sky = mix(uSkyHorizon, uSkyTop, clamp(reflect(-V, N).y, 0.0, 1.0));
    vec3 H = normalize(L + V);
    float highlight = pow(max(dot(N, H), 0.0), 80.0);
    col = body * (Ambient(N) + uLightColor * 0.6) + sky * fresnel * 0.6 + uLightColor * highlight * 0.8;
    alpha = clamp(mix(base.a, uDeep.a, 0.5) + fresnel * 0.4, 0.0, 1.0);
  }
#else
  // The back of a double-sided face: the sun's cosine turns round, and the hemisphere's
  // light of the opposite normal is what the two sides sum to less the front's.
  float sun = gl_FrontFacing ? vSun : -vSun;
  vec3 ambient = gl_FrontFacing ? vAmbient : 2.0 * uAmbient + uAmbientGround + uAmbientSky - vAmbient;
  float lit = max(sun, 0.0);
#if SHADOWS
  lit *= mix(1.0, ShadowLight(), uShadowStrength);
#endif
  if (uShading == 1) lit = min(floor(lit * uToonBands + 0.5) / uToonBands, 1.0);
  col = base.rgb * (ambient + uLightColor * lit);
#endif
  col += uEmission;
  float f = clamp(length(vToEye) * uFogScale.x + uFogScale.y, 0.0, 1.0);
  oColor = vec4(mix(col, uFogColor, f), alpha);
}
)";

inline constexpr const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 4) in float aBone;
uniform mat4 uLightViewProj;
uniform mat4 uModel;
uniform mat4 uBones[32];
void main() {
  vec4 p = vec4(aPos, 1.0);
#if SKINNED
  p = uBones[int(aBone + 0.5)] * p;
#endif
  gl_Position = uLightViewProj * (uModel * p);
}
)";

inline constexpr const char* kShadowFragment = R"(#version 330 core
void main() {}
)";

// A moving caster's shadow: its mesh (bent by its bones as in the shadow pass) flattened along
// the sun onto the plane y = uGroundY. Drawn after the opaque scene with the depth test on and
// no depth writes, its colour multiplies the scene's.
inline constexpr const char* kFlatShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 4) in float aBone;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform mat4 uModel;
uniform mat4 uBones[32];
uniform vec3 uLightDir;  // downwards (the renderer draws no flat shadows of a sun at the horizon)
uniform float uGroundY;
uniform vec3 uEye;
out vec3 vShadow;  // the static map's coordinates and depth of the ground point, 0 … 1
out vec3 vToEye;
void main() {
  vec4 p = vec4(aPos, 1.0);
#if SKINNED
  p = uBones[int(aBone + 0.5)] * p;
#endif
  vec3 w = (uModel * p).xyz;
  vec3 d = normalize(uLightDir);
  // Along the sun down to the ground; what lies below it already stays where it is.
  w += d * max((uGroundY - w.y) / d.y, 0.0);
  vShadow = (uLightViewProj * vec4(w, 1.0)).xyz * 0.5 + 0.5;
  vToEye = uEye - w;
  // Drawn nearer the eye along its own ray (where it shows on the screen stays), as far as
  // rising 0.2 m takes: the shadow still lies on ground a little above its plane (a kerb, a
  // caster's loose bounds), which would otherwise hide it.
  float rise = max(uEye.y - w.y, 0.05 * length(vToEye));
  w += vToEye * min(0.2 / rise, 0.5);
  gl_Position = uViewProj * vec4(w, 1.0);
}
)";

inline constexpr const char* kFlatShadowFragment = R"(#version 330 core
in vec3 vShadow;
in vec3 vToEye;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform vec4 uShadowClip;
uniform float uShadowBias;
uniform float uShadowStrength;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uAmbientSky;
uniform vec2 uFogScale;
out vec4 oColor;
void main() {
  vec3 s = vShadow;
  // Shadows fall within the shadow distance's box only, as the map's do.
  if (s.x <= uShadowClip.x || s.y <= uShadowClip.y || s.x >= uShadowClip.z || s.y >= uShadowClip.w || s.z >= 1.0)
    discard;
  vec2 o = vec2(0.75 * uShadowTexel);
  float z = s.z - uShadowBias;
  float kept = (texture(uShadowMap, vec3(s.xy + vec2(-o.x, -o.y), z)) + texture(uShadowMap, vec3(s.xy + vec2(o.x, -o.y), z)) +
                texture(uShadowMap, vec3(s.xy + vec2(-o.x, o.y), z)) + texture(uShadowMap, vec3(s.xy + vec2(o.x, o.y), z))) * 0.25;
  if (kept <= 0.0) discard;  // wholly in the static casters' shadow already
  // The ground (facing up) as the scene shader lit it, with the static map's light, and as it
  // is in full shadow: the colour that takes the one to the other. In the static shadow's soft
  // edge that is less, so the two never darken a pixel twice.
  vec3 ambient = uAmbient + uAmbientSky;
  vec3 sun = uLightColor * max(-normalize(uLightDir).y, 0.0);
  vec3 now = ambient + sun * mix(1.0, kept, uShadowStrength);
  vec3 shaded = ambient + sun * (1.0 - uShadowStrength);
  vec3 k = clamp(shaded / max(now, vec3(1e-4)), 0.0, 1.0);
  // The fog over it is not darkened.
  float f = clamp(length(vToEye) * uFogScale.x + uFogScale.y, 0.0, 1.0);
  oColor = vec4(mix(k, vec3(1.0), f), 1.0);
}
)";

inline constexpr const char* kSkyVertex = R"(#version 330 core
uniform mat4 uInvViewProj;
out vec4 vNear;  // the pixel's ray on the near and far planes, homogeneous: linear across the screen
out vec4 vFar;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vNear = uInvViewProj * vec4(p, -1.0, 1.0);
  vFar = uInvViewProj * vec4(p, 1.0, 1.0);
  gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: drawn after the opaque scene, only where it shows
}
)";

inline constexpr const char* kSkyFragment = R"(#version 330 core
in vec4 vNear;
in vec4 vFar;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform int uSun;
out vec4 oColor;
void main() {
  vec3 dir = normalize(vFar.xyz / vFar.w - vNear.xyz / vNear.w);
  vec3 col;
  if (dir.y >= 0.0) col = mix(uHorizon, uTop, pow(dir.y, 0.6));
  else col = mix(uHorizon, uGround, clamp(-dir.y * 6.0, 0.0, 1.0));
  if (uSun == 1) {
    float s = max(dot(dir, -normalize(uLightDir)), 0.0);
    col += uLightColor * (pow(s, 900.0) * 1.5 + pow(s, 12.0) * 0.12);
  }
  oColor = vec4(col, 1.0);
}
)";

}  // namespace engine::render::shaders
