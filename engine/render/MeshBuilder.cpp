/*
 * Generates meshes for basic solids, planes and extruded outlines, and merges meshes together.
 * Round shapes sweep a (radius, y) profile about the Y axis with Revolve, and Cap closes open
 * ends. Their triangles then go to OrientTriangles with a function giving the outward direction at
 * a point, and Finish computes normals last, since these follow from the winding. Box and Plane
 * write their own normals, and Extrusion fixes its winding itself. Append only adds to the arrays,
 * so its caller refreshes the result.
 */
#include "engine/render/MeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/mat3x3.hpp>

namespace engine::render::shapes {

namespace {

// MakeFlat recalculates the normals and marks the mesh changed by itself, so only the smooth
// branch makes both calls.
void Finish(Mesh& m, bool flat) {
  if (flat) {
    m.MakeFlat();
  } else {
    m.RecalculateNormals();
    m.MarkChanged();
  }
}

// Splits the quad along the diagonal a-c, so the corners must be given in order around the edge.
void Quad(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// Outward from the nearest point of the Y axis segment [y0, y1].
auto AxisHint(float y0, float y1) {
  return [y0, y1](const glm::vec3& p) {
    // For the segment [-1, 1], the point (0.5, 2, 0) has its nearest point at (0, 1, 0), which
    // gives (0.5, 1, 0). A point on the segment itself has no such direction and falls back to up
    // or down by the sign of y.
    const glm::vec3 q(0.f, std::clamp(p.y, y0, y1), 0.f);
    const glm::vec3 d = p - q;
    return glm::dot(d, d) > 1e-12f ? d : glm::vec3(0, p.y >= 0 ? 1.f : -1.f, 0);
  };
}

// Rings of a body of revolution: `profile` holds (radius, y) from the bottom to the top.
Mesh Revolve(const std::vector<glm::vec2>& profile, int segments) {
  Mesh m;
  segments = std::max(3, segments);
  const int rows = static_cast<int>(profile.size());
  for (int r = 0; r < rows; ++r)
    for (int s = 0; s <= segments; ++s) {
      const float a = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
      m.positions.push_back({std::cos(a) * profile[r].x, profile[r].y, std::sin(a) * profile[r].x});
      m.uvs.push_back({static_cast<float>(s) / segments, static_cast<float>(r) / std::max(1, rows - 1)});
    }
  // The row stride includes the seam vertex; with 8 segments, at(2, 3) is 2 * 9 + 3 = 21.
  const auto at = [&](int r, int s) { return static_cast<std::uint32_t>(r * (segments + 1) + s); };
  for (int r = 0; r + 1 < rows; ++r)
    for (int s = 0; s < segments; ++s) {
      // A ring of radius 0 has all its vertices in one point, so a quad there would contain an
      // empty triangle. One triangle per segment is enough, and two poles in a row span no
      // surface.
      const bool bottomPole = profile[r].x < 1e-6f, topPole = profile[r + 1].x < 1e-6f;
      if (bottomPole && topPole) continue;
      if (bottomPole) {
        m.indices.insert(m.indices.end(), {at(r, s), at(r + 1, s), at(r + 1, s + 1)});
      } else if (topPole) {
        m.indices.insert(m.indices.end(), {at(r, s), at(r + 1, s), at(r, s + 1)});
      } else {
        Quad(m, at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s + 1));
      }
    }
  return m;
}

// The cap gets its own rim vertices instead of reusing the side's, so smooth normals do not blend
// across the edge. The segment count is used as given and has to match the side's.
void Cap(Mesh& m, float radius, float y, int segments, bool up) {
  const auto centre = static_cast<std::uint32_t>(m.positions.size());
  m.positions.push_back({0.f, y, 0.f});
  m.uvs.push_back({0.5f, 0.5f});
  for (int s = 0; s <= segments; ++s) {
    const float a = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
    m.positions.push_back({std::cos(a) * radius, y, std::sin(a) * radius});
    m.uvs.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
  }
  for (int s = 0; s < segments; ++s) {
    std::uint32_t a = centre + 1 + s, b = centre + 2 + s;
    // A growing angle runs from +X towards +Z, which winds the triangle to face down; the upper
    // cap needs the opposite order.
    if (up) std::swap(a, b);
    m.indices.insert(m.indices.end(), {centre, a, b});
  }
}

}  // namespace

Mesh Box(const glm::vec3& size) {
  Mesh m;
  m.name = "Box";
  const glm::vec3 h = size * 0.5f;
  struct Face {
    glm::vec3 n, u, v;
  };
  const Face faces[6] = {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                         {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
                         {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
  for (const Face& f : faces) {
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    // For a size of (2, 4, 6), h is (1, 2, 3), so the +X face is centred at (1, 0, 0) and reaches
    // 3 along z and 2 along y to each side.
    const glm::vec3 c = f.n * h;
    const glm::vec3 u = f.u * h, v = f.v * h;
    m.positions.insert(m.positions.end(), {c - u - v, c + u - v, c + u + v, c - u + v});
    m.normals.insert(m.normals.end(), 4, f.n);
    m.uvs.insert(m.uvs.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    Quad(m, base, base + 1, base + 2, base + 3);
  }
  // The box is centred on the origin, so a surface point doubles as its outward direction.
  OrientTriangles(m, [](const glm::vec3& p) { return p; });
  // Set without MakeFlat: vertices are shared only inside one flat face, where both triangles have
  // the same normal anyway.
  m.flatShaded = true;
  m.MarkChanged();
  return m;
}

Mesh Sphere(float radius, int segments, int rings, bool flat) {
  rings = std::max(3, rings);
  std::vector<glm::vec2> profile;
  for (int r = 0; r <= rings; ++r) {
    // The angle runs from the bottom pole to the top one. With 4 rings and radius 1 the profile is
    // (0, -1), (0.71, -0.71), (1, 0), (0.71, 0.71), (0, 1).
    const float t = glm::pi<float>() * static_cast<float>(r) / static_cast<float>(rings);
    profile.push_back({std::sin(t) * radius, -std::cos(t) * radius});
  }
  // The sine of a float pi is not exactly 0; setting the ends to 0 puts every pole vertex on the
  // axis.
  profile.front().x = 0.f;
  profile.back().x = 0.f;
  Mesh m = Revolve(profile, segments);
  m.name = "Sphere";
  OrientTriangles(m, [](const glm::vec3& p) { return p; });
  Finish(m, flat);
  return m;
}

Mesh Capsule(float radius, float height, int segments, int capRings, bool flat) {
  capRings = std::max(1, capRings);
  // The height includes both round ends: height 2 and radius 0.5 give half = 0.5, a straight part
  // from -0.5 to 0.5 and tips at -1 and 1. A height below twice the radius leaves no straight
  // part, and the result is a sphere.
  const float half = std::max(0.f, height * 0.5f - radius);
  std::vector<glm::vec2> profile;
  for (int r = 0; r <= capRings; ++r) {
    const float t = glm::half_pi<float>() * static_cast<float>(r) / static_cast<float>(capRings);
    profile.push_back({std::sin(t) * radius, -half - std::cos(t) * radius});
  }
  // The lower cap ended at (radius, -half) and this one starts at (radius, half); the strip
  // Revolve puts between those two rings is the straight side.
  for (int r = 0; r <= capRings; ++r) {
    const float t = glm::half_pi<float>() * static_cast<float>(r) / static_cast<float>(capRings);
    profile.push_back({std::cos(t) * radius, half + std::sin(t) * radius});
  }
  profile.front().x = 0.f;
  profile.back().x = 0.f;
  Mesh m = Revolve(profile, segments);
  m.name = "Capsule";
  OrientTriangles(m, AxisHint(-half, half));
  Finish(m, flat);
  return m;
}

Mesh Cylinder(float radius, float height, int segments, bool flat) {
  // Revolve clamps its own copy, but Cap does not, so clamping here gives side and caps the same
  // count.
  segments = std::max(3, segments);
  const float h = height * 0.5f;
  Mesh m = Revolve({{radius, -h}, {radius, h}}, segments);
  Cap(m, radius, -h, segments, false);
  Cap(m, radius, h, segments, true);
  m.name = "Cylinder";
  OrientTriangles(m, [h](const glm::vec3& p) {
    // Points level with an end take that cap's direction, with a small margin for rounding; the
    // rest point straight away from the axis.
    if (p.y >= h - 1e-5f) return glm::vec3(0, 1, 0);
    if (p.y <= -h + 1e-5f) return glm::vec3(0, -1, 0);
    return glm::vec3(p.x, 0, p.z);
  });
  Finish(m, flat);
  return m;
}

Mesh Cone(float radius, float height, int segments) {
  segments = std::max(3, segments);
  const float h = height * 0.5f;
  // The zero top radius makes Revolve close the tip with single triangles, so only the bottom
  // needs a cap.
  Mesh m = Revolve({{radius, -h}, {0.f, h}}, segments);
  Cap(m, radius, -h, segments, false);
  m.name = "Cone";
  OrientTriangles(m, [h](const glm::vec3& p) {
    if (p.y <= -h + 1e-5f) return glm::vec3(0, -1, 0);
    // A fixed upward part stands for the slope of the side; it is a direction hint, not the exact
    // normal.
    return glm::vec3(p.x, 0.3f, p.z);
  });
  Finish(m, true);
  return m;
}

Mesh Frustum(float bottomRadius, float topRadius, float height, int segments) {
  segments = std::max(3, segments);
  const float h = height * 0.5f;
  bottomRadius = std::max(0.f, bottomRadius);
  topRadius = std::max(0.f, topRadius);
  Mesh m = Revolve({{bottomRadius, -h}, {topRadius, h}}, segments);
  // An end of zero radius is already closed by Revolve's pole case, and a cap there would have no
  // area.
  if (bottomRadius > 1e-6f) Cap(m, bottomRadius, -h, segments, false);
  if (topRadius > 1e-6f) Cap(m, topRadius, h, segments, true);
  m.name = "Frustum";
  // The side's outward normal leans by the taper: (x, (rb - rt) / height · r, z) for a ring point.
  const float lean = height > 1e-6f ? (bottomRadius - topRadius) / height : 0.f;
  OrientTriangles(m, [h, lean](const glm::vec3& p) {
    if (p.y >= h - 1e-5f && std::abs(p.y) > 1e-6f) return glm::vec3(0, 1, 0);
    if (p.y <= -h + 1e-5f && std::abs(p.y) > 1e-6f) return glm::vec3(0, -1, 0);
    // With radii 2 and 1 and height 4, lean is 0.25, so the point (1.5, 0, 0) gives (1.5, 0.375,
    // 0), at right angles to the side.
    return glm::vec3(p.x, lean * std::sqrt(p.x * p.x + p.z * p.z), p.z);
  });
  Finish(m, true);
  return m;
}

Mesh Torus(float radius, float tubeRadius, int segments, int sides) {
  sides = std::max(3, sides);
  std::vector<glm::vec2> profile;
  // The last point repeats the first, which closes the tube. Radius 3, tube radius 1 and 4 sides
  // give (4, 0), (3, 1), (2, 0), (3, -1), (4, 0).
  for (int k = 0; k <= sides; ++k) {
    const float a = glm::two_pi<float>() * static_cast<float>(k) / static_cast<float>(sides);
    profile.push_back({radius + tubeRadius * std::cos(a), tubeRadius * std::sin(a)});
  }
  Mesh m = Revolve(profile, segments);
  m.name = "Torus";
  // Outward from the tube's centre line (the circle of `radius` round Y).
  OrientTriangles(m, [radius](const glm::vec3& p) {
    const float r = std::sqrt(p.x * p.x + p.z * p.z);
    const glm::vec3 centre = r > 1e-6f ? glm::vec3(p.x / r * radius, 0.f, p.z / r * radius) : glm::vec3(0.f);
    return p - centre;
  });
  Finish(m, true);
  return m;
}

Mesh Plane(float sizeX, float sizeZ, int divisions, float uvScale) {
  Mesh m;
  m.name = "Plane";
  // At least one cell avoids dividing by zero below, and the upper limit caps the grid at 1025 *
  // 1025 vertices.
  divisions = std::clamp(divisions, 1, 1024);
  for (int z = 0; z <= divisions; ++z)
    for (int x = 0; x <= divisions; ++x) {
      const float u = static_cast<float>(x) / divisions, v = static_cast<float>(z) / divisions;
      m.positions.push_back({(u - 0.5f) * sizeX, 0.f, (v - 0.5f) * sizeZ});
      // Filling one normal per vertex here means MarkChanged has nothing to recalculate.
      m.normals.push_back({0, 1, 0});
      m.uvs.push_back({u * uvScale, v * uvScale});
    }
  const auto at = [&](int x, int z) { return static_cast<std::uint32_t>(z * (divisions + 1) + x); };
  for (int z = 0; z < divisions; ++z)
    for (int x = 0; x < divisions; ++x) Quad(m, at(x, z), at(x + 1, z), at(x + 1, z + 1), at(x, z + 1));
  OrientTriangles(m, [](const glm::vec3&) { return glm::vec3(0, 1, 0); });
  m.MarkChanged();
  return m;
}

// Ear clipping: cuts off one convex corner that contains no other point, and repeats until a
// single triangle is left. A simple polygon of n points without degenerate corners gives n - 2
// triangles, as indices into pts. Either winding is accepted, and the triangles come out
// counter-clockwise.
std::vector<std::uint32_t> Triangulate(std::span<const glm::vec2> pts) {
  std::vector<std::uint32_t> out;
  const std::size_t n = pts.size();
  if (n < 3) return out;
  double area = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec2 a = pts[i], b = pts[(i + 1) % n];
    // The sum is twice the signed area, positive for a counter-clockwise outline; a unit square
    // gives 2.
    area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  std::vector<std::uint32_t> poly(n);
  // A clockwise outline is walked backwards, so a convex corner has a positive cross product below
  // in both cases.
  for (std::size_t i = 0; i < n; ++i) poly[i] = static_cast<std::uint32_t>(area >= 0 ? i : n - 1 - i);
  const auto cross = [](glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  };
  std::size_t guard = 0;
  while (poly.size() > 3 && guard++ < n * n) {
    bool clipped = false;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const std::uint32_t ia = poly[(i + poly.size() - 1) % poly.size()], ib = poly[i],
                          ic = poly[(i + 1) % poly.size()];
      const glm::vec2 a = pts[ia], b = pts[ib], c = pts[ic];
      if (cross(a, b, c) <= 1e-9f) continue;  // reflex or degenerate corner
      bool inside = false;
      for (std::uint32_t j : poly) {
        if (j == ia || j == ib || j == ic) continue;
        const glm::vec2 p = pts[j];
        // Points on an edge count as inside, so no cut runs through another vertex.
        if (cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0) {
          inside = true;
          break;
        }
      }
      if (inside) continue;
      out.insert(out.end(), {ia, ib, ic});
      poly.erase(poly.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      break;
    }
    if (!clipped) break;  // not a simple polygon: keep what was clipped so far
  }
  // After an early stop more than three corners remain, and they are left out.
  if (poly.size() == 3) out.insert(out.end(), {poly[0], poly[1], poly[2]});
  return out;
}

// The outline's y becomes the mesh's z, and the solid rises from y = 0 to height. Fewer than three
// points give a mesh with only its name set.
Mesh Extrusion(std::span<const glm::vec2> outline, float height) {
  Mesh m;
  m.name = "Extrusion";
  const std::size_t n = outline.size();
  if (n < 3) return m;
  const std::vector<std::uint32_t> tris = Triangulate(outline);
  double area = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec2 a = outline[i], b = outline[(i + 1) % n];
    area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  const float orient = area >= 0 ? 1.f : -1.f;
  // Sides: one quad per edge; outward is to the right of a counter-clockwise edge.
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec2 a = outline[i], b = outline[(i + 1) % n];
    const glm::vec2 e = b - a;
    // On a counter-clockwise square, the edge (0, 0) to (1, 0) gives (0, 0, -1), away from the
    // interior at positive z; orient reverses this for clockwise outlines.
    const glm::vec3 out = glm::vec3(e.y, 0, -e.x) * orient;
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    m.positions.insert(m.positions.end(), {{a.x, 0, a.y}, {b.x, 0, b.y}, {b.x, height, b.y}, {a.x, height, a.y}});
    const float len = glm::length(e);
    // Wall coordinates are in mesh units, as on the caps, so a texture keeps its scale on long and
    // short edges alike.
    m.uvs.insert(m.uvs.end(), {{0, 0}, {len, 0}, {len, height}, {0, height}});
    const std::size_t first = m.indices.size();
    Quad(m, base, base + 1, base + 2, base + 3);
    // Starts at first, so only the two triangles just added are tested; swapping two corners turns
    // one round.
    for (std::size_t t = first; t < m.indices.size(); t += 3) {
      glm::vec3 p0 = m.positions[m.indices[t]], p1 = m.positions[m.indices[t + 1]], p2 = m.positions[m.indices[t + 2]];
      if (glm::dot(glm::cross(p1 - p0, p2 - p0), out) < 0) std::swap(m.indices[t + 1], m.indices[t + 2]);
    }
  }
  for (int cap = 0; cap < 2; ++cap) {
    const float y = cap ? height : 0.f;
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    for (const glm::vec2& p : outline) {
      m.positions.push_back({p.x, y, p.y});
      m.uvs.push_back(p);
    }
    const glm::vec3 want(0, cap ? 1.f : -1.f, 0);
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
      // Both caps use the same triangulation, shifted to their own copy of the outline. Placing y
      // on the z axis makes counter-clockwise triangles face down, so the upper cap's get swapped.
      std::uint32_t a = base + tris[t], b = base + tris[t + 1], c = base + tris[t + 2];
      if (glm::dot(glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]), want) < 0)
        std::swap(b, c);
      m.indices.insert(m.indices.end(), {a, b, c});
    }
  }
  m.MakeFlat();
  return m;
}

// Adds a transformed copy of src to dst. A bone of 0 or more is given to every added vertex and
// must fit in a byte, while a negative one keeps the source's bones. The bounds and version of dst
// stay as they were, so call MarkChanged after the last append.
void Append(Mesh& dst, const Mesh& src, const glm::mat4& transform, const glm::vec4& tint, int bone) {
  const auto base = static_cast<std::uint32_t>(dst.positions.size());
  // Keeps normals at right angles to the surface under uneven scaling: with a scale of (2, 1, 1),
  // (1, 1, 0) becomes (0.5, 1, 0) before it is normalised.
  const glm::mat3 normalMat = glm::inverseTranspose(glm::mat3(transform));
  // A mirroring transform turns triangles inside out; swapping two corners in the index loop
  // undoes that.
  const bool flip = glm::determinant(glm::mat3(transform)) < 0.f;
  const bool wantBones = bone >= 0 || !src.bones.empty() || !dst.bones.empty();
  // An optional array must be empty or match the vertex count. If either mesh has one, dst's
  // earlier vertices are padded with defaults before new ones are added, or the entries would land
  // on the wrong vertices.
  if (wantBones && dst.bones.size() < dst.positions.size()) dst.bones.resize(dst.positions.size(), 0);
  if (dst.colors.size() < dst.positions.size()) dst.colors.resize(dst.positions.size(), glm::vec4(1.f));
  const bool wantUv = !src.uvs.empty() || !dst.uvs.empty();
  if (wantUv && dst.uvs.size() < dst.positions.size()) dst.uvs.resize(dst.positions.size(), glm::vec2(0.f));
  for (int i = 0; i < src.VertexCount(); ++i) {
    dst.positions.push_back(glm::vec3(transform * glm::vec4(src.positions[i], 1.f)));
    const glm::vec3 n = i < static_cast<int>(src.normals.size()) ? normalMat * src.normals[i] : glm::vec3(0, 1, 0);
    const float l = glm::length(n);
    dst.normals.push_back(l > 1e-12f ? n / l : glm::vec3(0, 1, 0));
    dst.colors.push_back((i < static_cast<int>(src.colors.size()) ? src.colors[i] : glm::vec4(1.f)) * tint);
    if (wantUv) dst.uvs.push_back(i < static_cast<int>(src.uvs.size()) ? src.uvs[i] : glm::vec2(0.f));
    if (wantBones)
      dst.bones.push_back(bone >= 0 ? static_cast<std::uint8_t>(bone)
                                    : (i < static_cast<int>(src.bones.size()) ? src.bones[i] : std::uint8_t{0}));
  }
  for (std::size_t t = 0; t + 2 < src.indices.size(); t += 3) {
    // Source indices count from 0, so they move past the vertices already there: with 24 of them,
    // index 3 becomes 27.
    const std::uint32_t a = base + src.indices[t], b = base + src.indices[t + 1], c = base + src.indices[t + 2];
    if (flip)
      dst.indices.insert(dst.indices.end(), {a, c, b});
    else
      dst.indices.insert(dst.indices.end(), {a, b, c});
  }
  // One flat mesh among those merged marks the whole result as flat.
  dst.flatShaded = dst.flatShaded || src.flatShaded;
}

}  // namespace engine::render::shapes
