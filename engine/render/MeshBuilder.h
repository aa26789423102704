#pragma once
// Procedural low-poly meshes. Every shape is centred on the origin unless said otherwise,
// Y up, triangles wound so that cross(b - a, c - a) points out of the shape.
#include <glm/vec2.hpp>
#include <span>

#include "engine/render/Mesh.h"

namespace engine::render::shapes {

// A box of the given full size, flat faces.
Mesh Box(const glm::vec3& size);
// A sphere from latitude rings and longitude segments (at least 3 each).
Mesh Sphere(float radius, int segments = 10, int rings = 6, bool flat = true);
// A capsule along Y: `height` is the full height including the two caps.
Mesh Capsule(float radius, float height, int segments = 10, int capRings = 3, bool flat = true);
// A cylinder along Y, base at y = -height/2, top at +height/2, with caps.
Mesh Cylinder(float radius, float height, int segments = 10, bool flat = true);
// A cone along Y (base at -height/2, tip at +height/2), with a base cap.
Mesh Cone(float radius, float height, int segments = 10);
// A tapered cylinder along Y: base radius at y = -height/2, top radius at +height/2, with caps
// (a radius of 0 leaves that cap out). Posts, pots, bins, trunks.
Mesh Frustum(float bottomRadius, float topRadius, float height, int segments = 10);
// A ring around Y in the XZ plane: the tube of `tubeRadius` runs round at `radius` from the
// axis, `sides` faces round the tube (wheels, hoops).
Mesh Torus(float radius, float tubeRadius, int segments = 12, int sides = 4);
// A flat rectangle in the XZ plane facing +Y, split into `divisions` × `divisions` cells
// (water needs the cells for its waves). UVs run 0 … 1 (times uvScale).
Mesh Plane(float sizeX, float sizeZ, int divisions = 1, float uvScale = 1.f);
// A prism: the 2D outline (x, z; either winding; may be concave but must not cross itself)
// raised from y = 0 to y = height, with both caps. Fewer than 3 points give an empty mesh.
Mesh Extrusion(std::span<const glm::vec2> outline, float height);

// Triangulates a simple polygon (ear clipping); indices into `outline`, each triangle
// counter-clockwise in (x, y). Empty for fewer than 3 points.
std::vector<std::uint32_t> Triangulate(std::span<const glm::vec2> outline);

// Appends `src` to `dst` moved by `transform`, its colours multiplied by `tint`. With
// bone >= 0 every appended vertex follows that bone. Blend shapes of `src` are not carried.
void Append(Mesh& dst, const Mesh& src, const glm::mat4& transform, const glm::vec4& tint = glm::vec4(1.f),
            int bone = -1);

// Turns any triangle around whose face normal points against `hint(centroid)`.
template <class F>
void OrientTriangles(Mesh& m, F hint);

}  // namespace engine::render::shapes

#include <glm/geometric.hpp>

template <class F>
void engine::render::shapes::OrientTriangles(Mesh& m, F hint) {
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const glm::vec3& a = m.positions[m.indices[t]];
    const glm::vec3& b = m.positions[m.indices[t + 1]];
    const glm::vec3& c = m.positions[m.indices[t + 2]];
    const glm::vec3 n = glm::cross(b - a, c - a);
    if (glm::dot(n, hint((a + b + c) / 3.f)) < 0.f) std::swap(m.indices[t + 1], m.indices[t + 2]);
  }
}
