#pragma once
// GLSL 3.30 sources of the OpenGL backend.
//
// The scene shader is compiled once per variant: SHADING (0 lit, lambert or toon; 2 unlit;
// 3 water), SHADOWS (0/1: samples the shadow map), SKINNED (0/1) and TEXTURED (0/1) are #defined after the
// version line. A software rasterizer runs every side of a branch on a uniform, so one
// program with all of them paid for water and shadow taps on every pixel.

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
uniform int uShading;
uniform float uTime;
uniform vec3 uWave; // height, length, speed
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
out vec4 vLight;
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
#endif
  vWorld = w.xyz;
  vNormal = uNormalMat * n;
  vColor = aColor;
  vUv = aUv;
#if SHADOWS
  vLight = uLightViewProj * w;
#else
  vLight = vec4(0.0);
#endif
  gl_Position = uViewProj * w;
}
)";

inline constexpr const char* kMainFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
in vec4 vLight;
uniform int uShading;      // 0 lambert, 1 toon, 2 unlit, 3 water
uniform vec4 uColor;
uniform vec3 uEmission;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform float uShadowStrength;
uniform float uShadowTexel;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uEye;
uniform int uFog;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform float uToonBands;
uniform vec4 uDeep;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform float uTime;
uniform vec3 uWave;
out vec4 oColor;
float ShadowLight() {
#if SHADOWS
  vec3 s = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (s.x <= 0.0 || s.y <= 0.0 || s.x >= 1.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
  // Four filtered compares half a texel apart: the same soft 3 × 3 texel edge as nine taps.
  float z = s.z - 0.0015;
  vec2 o = vec2(0.75 * uShadowTexel);
  float sum = texture(uShadowMap, vec3(s.xy + vec2(-o.x, -o.y), z));
  sum += texture(uShadowMap, vec3(s.xy + vec2(o.x, -o.y), z));
  sum += texture(uShadowMap, vec3(s.xy + vec2(-o.x, o.y), z));
  sum += texture(uShadowMap, vec3(s.xy + vec2(o.x, o.y), z));
  return sum * 0.25;
#else
  return 1.0;
#endif
}
vec3 Ambient(vec3 n) { return uAmbient + mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5); }
void main() {
  vec4 base = uColor * vColor;
#if TEXTURED
  base *= texture(uTexture, vUv);
#endif
  vec3 N = normalize(vNormal);
  if (!gl_FrontFacing) N = -N;
  vec3 L = -normalize(uLightDir);
  vec3 V = normalize(uEye - vWorld);
  vec3 col;
  float alpha = base.a;
#if SHADING == 2
  col = base.rgb;
#elif SHADING == 3
  {
    // Water: the surface normal from the slope of the waves.
    float k = 6.2831853 / max(uWave.y, 0.01);
    float t = uTime * uWave.z;
    float dx = uWave.x * (cos(vWorld.x * k + t) * 0.6 * k +
                          cos((vWorld.x * 0.6 + vWorld.z * 0.8) * k * 1.37 + t * 1.3) * 0.4 * k * 1.37 * 0.6);
    float dz = uWave.x * cos((vWorld.x * 0.6 + vWorld.z * 0.8) * k * 1.37 + t * 1.3) * 0.4 * k * 1.37 * 0.8;
    N = normalize(vec3(-dx, 1.0, -dz));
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
  float lit = max(dot(N, L), 0.0);
#if SHADOWS
  lit *= mix(1.0, ShadowLight(), uShadowStrength);
#endif
  if (uShading == 1) lit = min(floor(lit * uToonBands + 0.5) / uToonBands, 1.0);
  col = base.rgb * (Ambient(N) + uLightColor * lit);
#endif
  col += uEmission;
  if (uFog == 1) {
    float d = length(uEye - vWorld);
    float f = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    col = mix(col, uFogColor, f);
  }
  oColor = vec4(col, alpha);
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

inline constexpr const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: drawn after the opaque scene, only where it shows
}
)";

inline constexpr const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform int uSun;
out vec4 oColor;
void main() {
  vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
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
