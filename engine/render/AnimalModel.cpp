/*
 * Builds a low-poly four-legged animal out of simple solids, paints it triangle by triangle and
 * moves its bones from a description of its motion. The joint positions are worked out from the
 * measures in one place and shared by the mesh, the pose and the body nodes, so all three must be
 * given the same measures. The unpainted mesh with its blend shapes is cached; each animal gets
 * its own copy to paint. The component sets up mesh and nodes first, then each frame advances a
 * gait phase, computes the pose, places the nodes and passes the bone matrices to the renderer.
 */
#include "engine/render/AnimalModel.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/BlendShapeWeights.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/Components.h"
#include "engine/render/ContactShadow.h"
#include "engine/render/MeshBuilder.h"

namespace engine::render {

namespace {

// Indexed by the value of AnimalShape, as are the weights and the mesh's blend shapes, so the
// order here must follow that enum.
constexpr const char* kShapeNames[kAnimalShapeCount] = {
    "Fluff",          "NeckThick", "NeckSmall",  "BellyThin", "BellyFat",  "TailThin",  "TailFatShape", "CheekHairLong",
    "CheekHairShort", "EarsRound", "EarsPointy", "NoseBig",   "NoseSmall", "BigEyes",   "CheekSmall",   "Head1",
    "Head2",          "Blink",     "ArmsThick",  "ArmsThin",  "HandsBig",  "LegsThick", "LegsThin"};

// Kept for each vertex beside the mesh and used only to choose colours; the bone a piece follows
// is given separately.
enum Part : std::uint8_t {
  kBody,
  kBelly,
  kNeck,
  kHead,
  kSnout,
  kNose,
  kEye,
  kCheek,
  kCheekHair,
  kEar,
  kLeg,
  kPaw,
  kTail
};

using Weights = std::array<float, kAnimalShapeCount>;

float W(const Weights& w, AnimalShape s) { return w[static_cast<int>(s)]; }

// The rotation that turns +Y towards `dir`, which must not be zero. Within about 0.8 degrees of
// straight up or down the cross product nearly vanishes and gives no usable axis, so those cases
// return no turn, or a half turn about X.
glm::quat FromUp(const glm::vec3& dir) {
  const glm::vec3 up(0, 1, 0), d = glm::normalize(dir);
  const float c = glm::dot(up, d);
  if (c > 0.9999f) return {1, 0, 0, 0};
  if (c < -0.9999f) return glm::angleAxis(glm::pi<float>(), glm::vec3(1, 0, 0));
  return glm::angleAxis(std::acos(c), glm::normalize(glm::cross(up, d)));
}

// Scales first, then rotates, then moves, so `scale` works along the piece's own axes: the neck's
// length is its Y scale even though the neck leans.
glm::mat4 Place(const glm::vec3& at, const glm::quat& rot, const glm::vec3& scale) {
  return glm::translate(glm::mat4(1.f), at) * glm::mat4_cast(rot) * glm::scale(glm::mat4(1.f), scale);
}

struct Builder {
  Mesh mesh;
  std::vector<std::uint8_t> parts;
  void Add(const Mesh& piece, const glm::mat4& m, int bone, Part part) {
    shapes::Append(mesh, piece, m, glm::vec4(1.f), bone);
    // Growing the list fills only the new entries, so the vertices just appended get this part and
    // earlier ones keep theirs.
    parts.resize(mesh.positions.size(), part);
  }
};

struct Joints {
  std::array<glm::vec3, kAnimalBoneCount> at;
  float bodyY;
};

// Rest positions in the object's space: the ground is y = 0, the head is towards +Z and the left
// side is -X. With legs of 0.3 and a body radius of 0.1 the trunk's centre is at 0.36 and the legs
// start at 0.35.
Joints JointsOf(const AnimalBuild& b) {
  Joints j;
  j.bodyY = b.legLength + b.bodyRadius * 0.6f;
  const float halfBody = b.bodyLength * 0.5f;
  j.at[kBoneBody] = {0, j.bodyY, 0};
  j.at[kBoneNeck] = {0, j.bodyY + b.bodyRadius * 0.45f, halfBody - b.bodyRadius * 0.15f};
  // The neck leans 40 degrees forward from the vertical.
  const glm::vec3 neckDir = glm::normalize(glm::vec3(0, std::cos(glm::radians(40.f)), std::sin(glm::radians(40.f))));
  j.at[kBoneHead] = j.at[kBoneNeck] + neckDir * b.neckLength;
  j.at[kBoneTail] = {0, j.bodyY + b.bodyRadius * 0.35f, -halfBody - b.bodyRadius * 0.2f};
  const float lx = b.bodyRadius * 0.55f, ly = j.bodyY - b.bodyRadius * 0.1f, lz = b.bodyLength * 0.34f;
  j.at[kBoneLegFrontLeft] = {-lx, ly, lz};
  j.at[kBoneLegFrontRight] = {lx, ly, lz};
  j.at[kBoneLegBackLeft] = {-lx, ly, -lz};
  j.at[kBoneLegBackRight] = {lx, ly, -lz};
  // The centre of the head above its joint. BuildRaw computes the same point for the skull; change
  // both together or the ears come away from the head.
  const glm::vec3 head = j.at[kBoneHead] + glm::vec3(0, b.headRadius * 0.35f, b.headRadius * 0.3f);
  j.at[kBoneEarLeft] = head + glm::vec3(-b.headRadius * 0.5f, b.headRadius * 0.75f, -b.headRadius * 0.1f);
  j.at[kBoneEarRight] = head + glm::vec3(b.headRadius * 0.5f, b.headRadius * 0.75f, -b.headRadius * 0.1f);
  return j;
}

// The animal with the shape weights `w` (0 … 1 each). The number and order of vertices never
// depend on the measures, so two builds differ only in positions (the blend shapes).
Builder BuildRaw(const AnimalBuild& b, const Weights& w) {
  // Unit solids shared by all builds and stretched into place by Place. Capsules are made per
  // call, because their radius and length are arguments, but with fixed segment counts so that the
  // vertices still match up between builds.
  static const Mesh sphere = shapes::Sphere(1.f, 8, 5);
  static const Mesh small = shapes::Sphere(1.f, 5, 3);
  static const Mesh cylinder = shapes::Cylinder(1.f, 1.f, 6);
  static const Mesh cone = shapes::Cone(1.f, 1.f, 4);
  Builder out;
  const Joints j = JointsOf(b);
  const float fluff = 1.f + 0.06f * W(w, AnimalShape::Fluff);
  const glm::quat none(1, 0, 0, 0);

  // Body and belly.
  {
    const float r = b.bodyRadius * fluff;
    const Mesh body = shapes::Capsule(r, b.bodyLength + 2.f * r, 7, 2);
    // A thin belly slims the trunk as well: the belly alone hides inside it.
    const float slim = 1.f - 0.16f * W(w, AnimalShape::BellyThin);
    out.Add(body, Place(j.at[kBoneBody], FromUp({0, 0, 1}), {0.92f * slim, 1.f, slim}), kBoneBody, kBody);
    // From 0.7 of the normal size when thin to 1.45 when fat.
    const float belly = 1.f + 0.45f * W(w, AnimalShape::BellyFat) - 0.3f * W(w, AnimalShape::BellyThin);
    out.Add(sphere,
            Place(j.at[kBoneBody] + glm::vec3(0, -b.bodyRadius * 0.3f, -0.02f), none,
                  glm::vec3(0.85f * belly, 0.8f * belly, 1.9f) * b.bodyRadius * fluff),
            kBoneBody, kBelly);
  }
  // Neck.
  {
    const float r =
        b.neckRadius * (1.f + 0.6f * W(w, AnimalShape::NeckThick) - 0.4f * W(w, AnimalShape::NeckSmall)) * fluff;
    // The extra radius is split between both ends, so the neck overlaps trunk and head. With a
    // length of 0.2 and a radius of 0.05 the cylinder is 0.25 long and its centre 0.1 from the
    // joint, still the middle of the neck.
    const float len = b.neckLength * (1.f - 0.2f * W(w, AnimalShape::NeckSmall)) + b.neckRadius;
    const glm::vec3 dir = glm::normalize(j.at[kBoneHead] - j.at[kBoneNeck]);
    out.Add(cylinder, Place(j.at[kBoneNeck] + dir * (len * 0.5f - b.neckRadius * 0.5f), FromUp(dir), {r, len, r}),
            kBoneNeck, kNeck);
  }
  // Head.
  const float hr = b.headRadius;
  const float head1 = W(w, AnimalShape::Head1), head2 = W(w, AnimalShape::Head2);
  // Must stay equal to the head centre in JointsOf, from which the ear joints are measured.
  const glm::vec3 head = j.at[kBoneHead] + glm::vec3(0, hr * 0.35f, hr * 0.3f);
  out.Add(sphere, Place(head, none, glm::vec3(1.f + 0.25f * head2, 0.95f - 0.12f * head2, 1.f + 0.1f * head1) * hr),
          kBoneHead, kHead);
  const float snoutLen = b.snoutLength * (1.f + 0.4f * head1);
  const glm::vec3 snout = head + glm::vec3(0, -hr * 0.25f, hr * 0.7f + snoutLen * 0.45f);
  out.Add(sphere, Place(snout, none, {hr * 0.5f * (1.f + 0.2f * head2), hr * 0.42f, snoutLen * 0.62f}), kBoneHead,
          kSnout);
  // A small nose also sits a little further back on the snout.
  const float noseSmall = W(w, AnimalShape::NoseSmall);
  const float nose = hr * 0.17f * (1.f + 0.7f * W(w, AnimalShape::NoseBig) - 0.6f * noseSmall);
  out.Add(small,
          Place(snout + glm::vec3(0, hr * 0.12f, snoutLen * (0.6f - 0.15f * noseSmall)), none,
                glm::vec3(nose * 1.2f, nose, nose)),
          kBoneHead, kNose);
  const float eye = hr * 0.16f * (1.f + 1.f * W(w, AnimalShape::BigEyes));
  // Applied to the eye's height only: a full blink leaves a tenth of it, flattened about the eye's
  // centre.
  const float blink = 1.f - 0.9f * W(w, AnimalShape::Blink);
  const float cheek = hr * 0.36f * (1.f - 0.4f * W(w, AnimalShape::CheekSmall));
  const float hair =
      hr * 0.45f * (1.f + 1.2f * W(w, AnimalShape::CheekHairLong) - 0.7f * W(w, AnimalShape::CheekHairShort));
  // Mirrors the face by the sign of x: -1 is the left side, +1 the right.
  for (int side = -1; side <= 1; side += 2) {
    const float s = static_cast<float>(side);
    out.Add(small,
            Place(head + glm::vec3(s * hr * 0.45f * (1.f + 0.2f * head2), hr * 0.25f, hr * 0.78f), none,
                  glm::vec3(eye, eye * blink, eye * 0.6f)),
            kBoneHead, kEye);
    const glm::vec3 cheekAt = head + glm::vec3(s * hr * 0.58f * (1.f + 0.2f * head2), -hr * 0.3f, hr * 0.3f);
    out.Add(small, Place(cheekAt, none, glm::vec3(cheek * 0.8f, cheek * 0.75f, cheek)), kBoneHead, kCheek);
    const glm::vec3 hairDir = glm::normalize(glm::vec3(s, -0.35f, -0.5f));
    out.Add(cone,
            Place(cheekAt + hairDir * (cheek * 0.6f + hair * 0.5f), FromUp(hairDir), {hr * 0.16f, hair, hr * 0.16f}),
            kBoneHead, kCheekHair);
    // Ears.
    const float round = W(w, AnimalShape::EarsRound), pointy = W(w, AnimalShape::EarsPointy);
    // Round ears are 0.6 times as long and 1.35 times as wide at the base; pointed ones 1.6 times
    // as long and 0.75 times as wide.
    const float earLen = b.earLength * (1.f - 0.4f * round + 0.6f * pointy);
    const float earBase = hr * 0.32f * (1.f + 0.35f * round - 0.25f * pointy);
    const glm::vec3 earDir = glm::normalize(glm::vec3(s * 0.3f, 1.f, -0.1f));
    const int earBone = side < 0 ? kBoneEarLeft : kBoneEarRight;
    // The centre lies half a length out from the joint, so the base stays on the head whatever the
    // ear's length.
    out.Add(cone, Place(j.at[earBone] + earDir * earLen * 0.5f, FromUp(earDir), {earBase, earLen, earBase * 0.45f}),
            earBone, kEar);
  }
  // Tail.
  {
    const float r =
        b.tailRadius * (1.f - 0.5f * W(w, AnimalShape::TailThin) + 1.1f * W(w, AnimalShape::TailFatShape)) * fluff;
    const glm::vec3 dir = glm::normalize(glm::vec3(0, 0.55f, -1.f));
    out.Add(shapes::Capsule(r, b.tailLength, 5, 2),
            Place(j.at[kBoneTail] + dir * b.tailLength * 0.45f, FromUp(dir), glm::vec3(1.f)), kBoneTail, kTail);
  }
  // Legs and paws.
  for (int bone = kBoneLegFrontLeft; bone <= kBoneLegBackRight; ++bone) {
    const bool front = bone <= kBoneLegFrontRight;
    const float thick = front ? 1.f + 0.5f * W(w, AnimalShape::ArmsThick) - 0.35f * W(w, AnimalShape::ArmsThin)
                              : 1.f + 0.5f * W(w, AnimalShape::LegsThick) - 0.35f * W(w, AnimalShape::LegsThin);
    const float r = b.legRadius * thick;
    const glm::vec3 top = j.at[bone];
    // The joint's height is the leg's length, which brings the leg down to the ground at y = 0.
    const float len = top.y;
    out.Add(shapes::Capsule(r, len, 5, 1), Place(top - glm::vec3(0, len * 0.5f, 0), none, glm::vec3(1.f)), bone, kLeg);
    // Paws grow with thick legs but do not shrink with thin ones: a thickness of 1.5 gives a
    // factor of 1.35, while 0.65 still gives 1. Big hands widen the front paws by up to 0.6.
    const float paw =
        b.legRadius * 1.35f * (front ? 1.f + 0.6f * W(w, AnimalShape::HandsBig) : 1.f) * std::max(1.f, thick * 0.9f);
    out.Add(small,
            Place(glm::vec3(top.x, paw * 0.5f, top.z + paw * 0.35f), none, glm::vec3(paw, paw * 0.55f, paw * 1.4f)),
            bone, kPaw);
  }
  return out;
}

// A repeatable value from 0 to 1 for a grid cell, so the same skin and measures give the same
// markings each time. The arithmetic is unsigned because it is meant to wrap, and negative cells
// convert without trouble.
float Hash(const glm::ivec3& c) {
  std::uint32_t h = static_cast<std::uint32_t>(c.x) * 73856093u ^ static_cast<std::uint32_t>(c.y) * 19349663u ^
                    static_cast<std::uint32_t>(c.z) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xffffu) / 65535.f;
}

// Colour of one triangle from its centre and normal in the rest pose. Eyes and nose return first
// so that no pattern covers them. The belly colour also goes to undersides, faces turned more than
// about 20 degrees below the horizontal, and a pattern's accent may then replace it.
glm::vec3 SkinColour(const AnimalSkin& skin, const AnimalBuild& b, Part part, const glm::vec3& p, const glm::vec3& n) {
  if (part == kEye) return skin.eyes;
  if (part == kNose) return skin.nose;
  // The lower limit keeps the divisions below away from zero and negative scales.
  const float scale = std::max(0.1f, skin.patternScale);
  const bool trunk = part == kBody || part == kNeck || part == kTail || part == kLeg;
  glm::vec3 c = skin.base;
  if (part == kBelly || ((part == kBody || part == kNeck || part == kSnout || part == kCheek) && n.y < -0.35f))
    c = skin.belly;
  switch (skin.pattern) {
    case SkinPattern::Solid:
      break;
    case SkinPattern::Spots:
      // At scale 1 there are 14 cells per unit of length, and roughly 22 in 100 of them take the
      // accent.
      if (trunk && Hash(glm::ivec3(glm::floor(p * (14.f / scale)))) < 0.22f) c = skin.accent;
      break;
    case SkinPattern::Stripes:
      // Nine bands per unit along the body at scale 1, slanted by the height term, with the accent
      // on 32% of each. fract stays within 0 to 1 for negative z as well, so the bands run on
      // evenly past the middle.
      if ((trunk || part == kHead) && glm::fract(p.z * (9.f / scale) + p.y * 2.f) < 0.32f) c = skin.accent;
      break;
    case SkinPattern::Patches:
      if (part != kBelly && Hash(glm::ivec3(glm::floor(p * (4.5f / scale)))) < 0.4f) c = skin.accent;
      break;
    case SkinPattern::Socks:
      if ((part == kLeg && p.y < b.legLength * 0.5f) || part == kPaw || part == kEar) c = skin.accent;
      break;
    case SkinPattern::Mask:
      if (part == kHead || part == kEar || part == kCheekHair) c = skin.accent;
      break;
  }
  return c;
}

}  // namespace

const char* AnimalShapeName(int index) { return index >= 0 && index < kAnimalShapeCount ? kShapeNames[index] : ""; }

namespace {

// The unpainted mesh with its blend shapes for one set of measures; building it takes 24
// builds of the body, so the last few are kept.
// (Scenes are built on the main thread only.)
struct ShapedBody {
  AnimalBuild build;
  std::shared_ptr<const Mesh> mesh;
  std::vector<std::uint8_t> parts;
};

// The reference is good only until the next call, which may evict an entry or move the vector's
// storage; callers copy or finish with it first. A measure added to AnimalBuild must be added to
// `same` too, or animals that differ only in it would share one mesh.
const ShapedBody& ShapedAnimal(const AnimalBuild& build) {
  static std::vector<ShapedBody> cache;
  const auto same = [](const AnimalBuild& a, const AnimalBuild& b) {
    return a.bodyLength == b.bodyLength && a.bodyRadius == b.bodyRadius && a.legLength == b.legLength &&
           a.legRadius == b.legRadius && a.neckLength == b.neckLength && a.neckRadius == b.neckRadius &&
           a.headRadius == b.headRadius && a.snoutLength == b.snoutLength && a.earLength == b.earLength &&
           a.tailLength == b.tailLength && a.tailRadius == b.tailRadius;
  };
  for (const ShapedBody& e : cache)
    if (same(e.build, build)) return e;
  Builder base = BuildRaw(build, Weights{});
  auto mesh = std::make_shared<Mesh>(std::move(base.mesh));
  mesh->name = "Animal";
  mesh->flatShaded = true;
  mesh->blendShapes.resize(kAnimalShapeCount);
  // Each shape is built alone at full weight and stored as its difference from the plain body,
  // vertex by vertex. This works only because the vertex order is the same in both builds.
  for (int s = 0; s < kAnimalShapeCount; ++s) {
    Weights w{};
    w[s] = 1.f;
    const Builder shaped = BuildRaw(build, w);
    BlendShape& shape = mesh->blendShapes[s];
    shape.name = kShapeNames[s];
    shape.deltaPositions.resize(mesh->positions.size());
    for (std::size_t i = 0; i < mesh->positions.size(); ++i)
      shape.deltaPositions[i] = shaped.mesh.positions[i] - mesh->positions[i];
  }
  mesh->RecalculateNormals();
  mesh->MarkChanged();
  // Drops the entry that was built first, however recently it was used. Meshes copied from it are
  // unaffected.
  if (cache.size() >= 8) cache.erase(cache.begin());
  cache.push_back({build, mesh, std::move(base.parts)});
  return cache.back();
}

}  // namespace

// Recolours `mesh` using positions from the cached rest mesh, matching vertices by index, so
// `mesh` must have the vertex order of BuildAnimalMesh. Only the colours change; blend shapes and
// positions stay as they are.
void PaintAnimal(Mesh& mesh, const AnimalBuild& build, const AnimalSkin& skin) {
  const ShapedBody& raw = ShapedAnimal(build);
  if (raw.parts.size() != mesh.positions.size()) return;  // not an animal of these measures
  mesh.colors.resize(mesh.positions.size());
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const std::uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
    const glm::vec3 p = (raw.mesh->positions[a] + raw.mesh->positions[b] + raw.mesh->positions[c]) / 3.f;
    glm::vec3 n =
        glm::cross(raw.mesh->positions[b] - raw.mesh->positions[a], raw.mesh->positions[c] - raw.mesh->positions[a]);
    const float l = glm::length(n);
    // A triangle without area has no normal; it counts as facing up, which avoids a division by
    // zero.
    n = l > 1e-12f ? n / l : glm::vec3(0, 1, 0);
    // The part is read from the first corner, which suffices because a triangle lies within one
    // piece and so within one part.
    const glm::vec4 col(SkinColour(skin, build, static_cast<Part>(raw.parts[a]), p, n), 1.f);
    mesh.colors[a] = mesh.colors[b] = mesh.colors[c] = col;
  }
  mesh.MarkChanged();
}

Mesh BuildAnimalMesh(const AnimalBuild& build, const AnimalSkin& skin) {
  // A copy, so painting this animal leaves the cached mesh and other animals alone.
  Mesh mesh = *ShapedAnimal(build).mesh;
  PaintAnimal(mesh, build, skin);
  return mesh;
}

std::array<glm::vec3, kAnimalBoneCount> AnimalJoints(const AnimalBuild& build) { return JointsOf(build).at; }

// Ears hang on the head, the head on the neck, and the rest on the body. The body and invalid
// indices give -1.
int AnimalBoneParent(int bone) {
  switch (bone) {
    case kBoneBody:
      return -1;
    case kBoneHead:
      return kBoneNeck;
    case kBoneEarLeft:
    case kBoneEarRight:
      return kBoneHead;
    default:
      return bone >= 0 && bone < kAnimalBoneCount ? kBoneBody : -1;
  }
}

// Returns one matrix per bone that carries rest-pose points to their posed place, so a bone at
// rest gets the identity. Death, swimming, jumping and walking exclude each other, in that order
// of priority; attacking and eating are added on top of whichever applies. `phase` counts gait
// cycles, not radians.
std::vector<glm::mat4> PoseAnimal(const AnimalBuild& build, const AnimalMotion& m, float phase) {
  const Joints j = JointsOf(build);
  const float tau = glm::two_pi<float>();
  const auto rad = [](float deg) { return glm::radians(deg); };
  std::array<glm::vec3, kAnimalBoneCount> rot{};  // pitch (x), yaw (y), roll (z) in radians per bone
  glm::vec3 offset(0.f);                          // of the whole body
  glm::vec3 rootRot(0.f);
  glm::vec3 rootPivot = j.at[kBoneBody];

  const float speed = std::max(0.f, std::isfinite(m.speed) ? m.speed : 0.f);
  const float run = std::clamp(speed / std::max(0.1f, m.runSpeed), 0.f, 1.f);
  // Fades the gait in: at a speed of 0.4 the legs swing half as far as at 0.8, and a speed that is
  // not finite counts as standing.
  const float moving = std::clamp(speed / 0.8f, 0.f, 1.f);
  // A negative or non-finite time means the action is off. Values above 1 still count as on and
  // are clamped, so a dead animal stays down.
  const auto in01 = [](float t) { return std::isfinite(t) && t >= 0.f; };

  if (in01(m.death)) {
    const float d = std::clamp(m.death, 0.f, 1.f);
    const float e = d * d * (3.f - 2.f * d);
    // Rolls about the line on the ground below the trunk's left side. After the full 90 degrees
    // the trunk's centre lies one body radius above the ground, so the animal rests on its side.
    rootPivot = {-build.bodyRadius, 0.f, 0.f};
    rootRot.z = rad(90.f) * e;
    for (int leg = kBoneLegFrontLeft; leg <= kBoneLegBackRight; ++leg)
      rot[leg].x = rad(leg <= kBoneLegFrontRight ? -20.f : 20.f) * e;
    rot[kBoneNeck].x = rad(20.f) * e;
    rot[kBoneTail].x = rad(30.f) * e;
  } else if (m.swimming) {
    offset.y = -j.bodyY * 0.6f;
    // Diagonal legs paddle together, half a cycle apart from the other pair.
    const float offs[4] = {0.f, 0.5f, 0.5f, 0.f};
    for (int i = 0; i < 4; ++i) rot[kBoneLegFrontLeft + i].x = rad(35.f) * std::sin(tau * (phase * 1.5f + offs[i]));
    rot[kBoneNeck].x = rad(-25.f);
    rot[kBoneHead].x = rad(-10.f);
    rot[kBoneTail].x = rad(-25.f);
    rot[kBoneTail].y = rad(10.f) * std::sin(tau * phase);
  } else if (in01(m.jump)) {
    const float t = std::clamp(m.jump, 0.f, 1.f);
    const float tuck = std::sin(glm::pi<float>() * t);
    // Nose up by 20 degrees at take-off, level halfway, nose down at landing, while the legs are
    // tucked most at the middle. No height is added here; that has to come from the object's own
    // movement.
    rootRot.x = rad(-20.f) * std::cos(glm::pi<float>() * t);
    rot[kBoneLegFrontLeft].x = rot[kBoneLegFrontRight].x = rad(-50.f) * tuck;
    rot[kBoneLegBackLeft].x = rot[kBoneLegBackRight].x = rad(45.f) * tuck;
    rot[kBoneTail].x = rad(-20.f) * tuck;
  } else {
    // Walk: diagonal legs together; run: front pair, then back pair.
    const float walkOff[4] = {0.f, 0.5f, 0.5f, 0.f};
    const float runOff[4] = {0.f, 0.1f, 0.5f, 0.6f};
    const float amp = moving * rad(22.f + 18.f * run);
    for (int i = 0; i < 4; ++i) {
      // Slides each leg's timing from walk to run. At half run speed the second leg is at 0.3,
      // halfway between 0.5 and 0.1.
      const float off = walkOff[i] + (runOff[i] - walkOff[i]) * run;
      rot[kBoneLegFrontLeft + i].x = amp * std::sin(tau * (phase + off));
    }
    offset.y = -0.012f * moving * (1.f + 2.f * run) * std::abs(std::sin(tau * phase));
    rootRot.x = rad(4.f) * run * std::sin(tau * phase);
    rot[kBoneNeck].x = rad(12.f) * run + rad(3.f) * moving * std::sin(tau * phase * 2.f);
    // The head turns back by 60% of the neck's pitch, so it stays closer to level.
    rot[kBoneHead].x = -rot[kBoneNeck].x * 0.6f;
    rot[kBoneTail].x = rad(-10.f) * run;
    // Not scaled by `moving`, so the tail wags while the animal stands.
    rot[kBoneTail].y = rad(18.f) * std::sin(tau * phase) * (1.f - 0.6f * run);
  }
  if (in01(m.attack)) {
    const float lunge = std::sin(glm::pi<float>() * std::clamp(m.attack, 0.f, 1.f));
    offset.z += 0.08f * lunge;
    rot[kBoneNeck].x += rad(25.f) * lunge;
    rot[kBoneHead].x += rad(-15.f) * lunge;
    rot[kBoneLegFrontLeft].x += rad(-20.f) * lunge;
    rot[kBoneLegFrontRight].x += rad(-20.f) * lunge;
  }
  if (in01(m.eat)) {
    const float e = std::clamp(m.eat, 0.f, 1.f);
    // The head goes down in the first 15% of the meal, stays down, and comes up in the last 15%:
    // at 0.075 it is halfway. Scaling the nibbling by it keeps the head still at both ends.
    const float down = std::clamp(std::min(e / 0.15f, (1.f - e) / 0.15f), 0.f, 1.f);
    rot[kBoneNeck].x += rad(55.f) * down;
    rot[kBoneHead].x += rad(8.f) * std::sin(tau * e * 6.f) * down;
  }

  // Turns about the joint instead of the origin; roll acts first, then pitch, then yaw.
  const auto local = [&](const glm::vec3& pivot, const glm::vec3& r) {
    const glm::quat q = glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
                        glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return glm::translate(glm::mat4(1.f), pivot) * glm::mat4_cast(q) * glm::translate(glm::mat4(1.f), -pivot);
  };
  std::vector<glm::mat4> out(kAnimalBoneCount);
  out[kBoneBody] = glm::translate(glm::mat4(1.f), offset) * local(rootPivot, rootRot);
  // A parent's matrix must be ready before its children's, so each bone needs a higher index than
  // its parent. The pivots are rest positions because the bone's own turn is applied before the
  // parent's matrix moves it.
  for (int b = 1; b < kAnimalBoneCount; ++b) {
    const int parent = AnimalBoneParent(b);
    out[b] = out[parent] * local(j.at[b], rot[b]);
  }
  return out;
}

namespace {
constexpr const char* kBodyNodeNames[kAnimalBodyNodeCount] = {"CG",   "Pelvis", "Spine", "Spine1", "Spine2",
                                                              "Neck", "Head",   "Jaw",   "Tongue"};
}  // namespace

const char* AnimalBodyNodeName(AnimalBodyNode node) {
  const int i = static_cast<int>(node);
  return i >= 0 && i < kAnimalBodyNodeCount ? kBodyNodeNames[i] : "";
}

// Each node is the child of the one before it, so the path lists the names up to `node`: the third
// gives "CG/Pelvis/Spine".
std::string AnimalBodyNodePath(AnimalBodyNode node) {
  std::string path;
  for (int i = 0; i <= static_cast<int>(node) && i < kAnimalBodyNodeCount; ++i) {
    if (!path.empty()) path += '/';
    path += kBodyNodeNames[i];
  }
  return path;
}

// Places the nodes in the object's space, in the order of kBodyNodeNames. Trunk nodes are fixed
// points carried by the body bone, and jaw and tongue follow the head. A bone absent from `pose`
// counts as being at rest.
std::array<glm::mat4, kAnimalBodyNodeCount> AnimalBodyNodes(const AnimalBuild& b, const std::vector<glm::mat4>& pose) {
  const Joints j = JointsOf(b);
  const auto bone = [&](int i) {
    return i < static_cast<int>(pose.size()) ? pose[static_cast<std::size_t>(i)] : glm::mat4(1.f);
  };
  const auto at = [](const glm::mat4& m, const glm::vec3& p) { return m * glm::translate(glm::mat4(1.f), p); };
  const float half = b.bodyLength * 0.5f;
  const glm::vec3 body = j.at[kBoneBody];
  const glm::vec3 head = j.at[kBoneHead];
  std::array<glm::mat4, kAnimalBodyNodeCount> out{};
  out[0] = at(bone(kBoneBody), body);                                  // CG: the middle of the trunk
  out[1] = at(bone(kBoneBody), body + glm::vec3(0, 0, -half * 0.7f));  // Pelvis: the hips
  out[2] = at(bone(kBoneBody), body + glm::vec3(0, b.bodyRadius * 0.5f, -half * 0.35f));
  out[3] = at(bone(kBoneBody), body + glm::vec3(0, b.bodyRadius * 0.6f, 0.f));
  out[4] = at(bone(kBoneBody), body + glm::vec3(0, b.bodyRadius * 0.6f, half * 0.45f));  // the withers
  out[5] = at(bone(kBoneNeck), j.at[kBoneNeck]);
  out[6] = at(bone(kBoneHead), head);
  out[7] = at(bone(kBoneHead), head + glm::vec3(0, -b.headRadius * 0.35f, b.headRadius * 0.5f));
  out[8] = at(bone(kBoneHead), head + glm::vec3(0, -b.headRadius * 0.3f, b.headRadius * 0.8f + b.snoutLength));
  return out;
}

// --- the component ----------------------------------------------------------------------------

AnimalModel& AnimalModel::AddTo(SceneObject& object, const AnimalBuild& build, const AnimalSkin& skin) {
  // Existing components are reused, so calling this again on an object updates its animal instead
  // of adding a second one.
  if (!object.FindComponent<BlendShapeWeights>()) object.AddComponent<BlendShapeWeights>(kAnimalShapeCount);
  auto* renderer = object.FindComponent<MeshRenderer>();
  if (!renderer) renderer = &object.AddComponent<MeshRenderer>();
  renderer->mesh = std::make_shared<Mesh>(BuildAnimalMesh(build, skin));
  // A material already on the renderer is kept.
  if (!renderer->material) {
    renderer->material = Material::Make(glm::vec4(1.f), Shading::Toon);
    renderer->material->name = "Animal";
  }
  auto* model = object.FindComponent<AnimalModel>();
  if (!model) model = &object.AddComponent<AnimalModel>();
  model->build_ = build;
  model->skin_ = skin;
  model->renderer_ = Ref<MeshRenderer>(renderer);
  AddContactShadow(object, {build.bodyRadius * 2.2f, build.bodyLength * 0.75f + build.headRadius});
  // The nodes must exist and the renderer be set before the first pose, which writes to both.
  model->MakeBodyNodes();
  model->UpdatePose(0.f);
  return *model;
}

// Builds the nodes as one chain, each under the previous. A child that already has the right name
// is adopted, so repeated calls make no duplicates.
void AnimalModel::MakeBodyNodes() {
  SceneObject* parent = &Owner();
  for (int i = 0; i < kAnimalBodyNodeCount; ++i) {
    SceneNode* existing = parent->Node().Find(kBodyNodeNames[i]);
    SceneObject& node = existing ? existing->Owner() : parent->CreateChild(kBodyNodeNames[i]);
    node.SetLayer(Owner().Layer());
    bodyNodes_[static_cast<std::size_t>(i)] = Ref<SceneObject>(&node);
    parent = &node;
  }
}

SceneNode* AnimalModel::BodyNode(AnimalBodyNode node) const {
  const int i = static_cast<int>(node);
  if (i < 0 || i >= kAnimalBodyNodeCount) return nullptr;
  SceneObject* o = bodyNodes_[static_cast<std::size_t>(i)].Get();
  return o ? &o->Node() : nullptr;
}

void AnimalModel::SetSkin(const AnimalSkin& skin) {
  skin_ = skin;
  ++lookVersion_;
  // The mesh is this component's own copy, so it can be repainted in place without a rebuild.
  if (renderer_ && renderer_->mesh) PaintAnimal(*renderer_->mesh, build_, skin_);
}

void AnimalModel::SetBuild(const AnimalBuild& build) { SetLook(build, skin_); }

void AnimalModel::SetLook(const AnimalBuild& build, const AnimalSkin& skin) {
  build_ = build;
  skin_ = skin;
  ++lookVersion_;
  if (MeshRenderer* r = renderer_.Get()) r->mesh = std::make_shared<Mesh>(BuildAnimalMesh(build_, skin_));
  AddContactShadow(Owner(), {build_.bodyRadius * 2.2f, build_.bodyLength * 0.75f + build_.headRadius});
  // No time passes, but the joints have moved with the new measures, so bones and body nodes are
  // placed anew at the current phase.
  UpdatePose(0.f);
}

void AnimalModel::UpdatePose(float dt) {
  dt = std::isfinite(dt) ? std::max(0.f, dt) : 0.f;
  const float speed = std::isfinite(motion.speed) ? std::max(0.f, motion.speed) : 0.f;
  const float run = std::clamp(speed / std::max(0.1f, motion.runSpeed), 0.f, 1.f);
  const float stride = 0.7f + 0.9f * run;  // metres per cycle
  // Cycles per second, chosen so that the steps match the ground covered. At 1.6 with a run speed
  // of 3.2 the stride is 1.15, giving about 1.4 cycles.
  float rate = speed / stride;
  if (motion.swimming) rate = std::max(rate, 0.8f);
  if (rate < 0.35f) rate = 0.35f;  // idle: the tail still moves
  // Wraps to keep precision. PoseAnimal multiplies the phase by 1, 1.5 and 2, which all give whole
  // cycles at 1000, so the wrap causes no jump; a new multiplier must do the same.
  phase_ = std::fmod(phase_ + rate * dt, 1000.f);
  std::vector<glm::mat4> pose = PoseAnimal(build_, motion, phase_);
  // The body nodes nest, so each one's local transform is its pose relative to its parent's.
  const auto nodes = AnimalBodyNodes(build_, pose);
  glm::mat4 parent(1.f);
  for (int i = 0; i < kAnimalBodyNodeCount; ++i) {
    const glm::mat4& mine = nodes[static_cast<std::size_t>(i)];
    if (SceneObject* o = bodyNodes_[static_cast<std::size_t>(i)].Get()) {
      const glm::mat4 local = glm::inverse(parent) * mine;
      o->Node().SetLocalPosition(glm::vec3(local[3]));
      // The pose consists of turns and shifts only, so position and rotation describe it fully;
      // normalising removes rounding error from the inverse.
      o->Node().SetLocalRotation(glm::normalize(glm::quat_cast(glm::mat3(local))));
    }
    // Advances even when a node's object is gone, so the next one is still measured from its
    // neighbour in the chain.
    parent = mine;
  }
  // Comes last because the pose is moved away here, after the body nodes have been read from it.
  if (renderer_) renderer_->SetBoneMatrices(std::move(pose));
}

// With `unscaledTime` set, the animation ignores any scaling of game time.
void AnimalModel::OnFrame() { UpdatePose(unscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime()); }

}  // namespace engine::render
