/*
 * Turns colliders into Bullet shapes and places them in the physics world, and exports them as
 * world-space triangles. A solid collider under a body becomes a part of that body's compound; a
 * trigger or a static collider gets a collision object of its own. The state made by AddCollider
 * lives until RemoveCollider, and while there is none the setters just store their values. A
 * change of shape runs Detach, BuildShape and Attach in that order, because a shape must not be
 * freed while the world or a body still points at it.
 */
#include "engine/physics/Collider.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {

// Appends a box given by its centre and three half axes (already in world space).
void AppendBox(const glm::vec3& c, const glm::vec3& ax, const glm::vec3& ay, const glm::vec3& az,
               std::vector<glm::vec3>& v, std::vector<int>& idx) {
  // Indices start after whatever the list already holds, so several colliders can be appended to
  // the same pair of lists.
  const int base = static_cast<int>(v.size());
  // Each bit of i picks the sign of one half axis: corner 5 (binary 101) is c + ax - ay + az.
  for (int i = 0; i < 8; ++i) v.push_back(c + ((i & 1) ? ax : -ax) + ((i & 2) ? ay : -ay) + ((i & 4) ? az : -az));
  // Outward winding for a right-handed frame (x = bit 0, y = bit 1, z = bit 2).
  static const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                   {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  for (auto& f : faces)
    for (int k : f) idx.push_back(base + k);
}

// A faceted capsule (a sphere when halfLength is 0) along `up`: rings of 8 around the axis.
void AppendCapsule(const glm::mat4& m, const glm::vec3& center, float r, float halfLength, std::vector<glm::vec3>& v,
                   std::vector<int>& idx) {
  constexpr int kSeg = 8, kRings = 4;  // rings per cap, pole excluded
  const int base = static_cast<int>(v.size());
  auto push = [&](const glm::vec3& p) { v.push_back(glm::vec3(m * glm::vec4(center + p, 1.f))); };
  push({0, halfLength + r, 0});
  std::vector<std::pair<float, float>> rings;  // (y, radius)
  for (int i = 1; i <= kRings; ++i) {
    // The angle falls from near the pole to the equator: ring 1 of 4 lies at 67.5 degrees, ring 4
    // at 0. With r = 1, ring 1 sits 0.92 above the cap centre with radius 0.38.
    float a = 1.5707963f * (1.f - float(i) / kRings);
    rings.emplace_back(halfLength + r * std::sin(a), r * std::cos(a));
  }
  // The lower cap counts backwards so that the rings run from top to bottom without a break. Both
  // caps bring their own equator ring; for a sphere the two coincide and the band between them has
  // no area.
  for (int i = kRings; i >= 1; --i) {
    float a = 1.5707963f * (1.f - float(i) / kRings);
    rings.emplace_back(-halfLength - r * std::sin(a), r * std::cos(a));
  }
  for (auto [y, rr] : rings)
    for (int s = 0; s < kSeg; ++s) {
      float t = math::kTwoPi * float(s) / kSeg;
      push({rr * std::cos(t), y, rr * std::sin(t)});
    }
  push({0, -halfLength - r, 0});
  const int nr = static_cast<int>(rings.size());
  // Layout from base: top pole, 8 rings of 8 points, bottom pole, which is 66 vertices with the
  // bottom at base + 65. The modulo in ring() closes the circle, so segment 8 is segment 0 again.
  const int top = base, bottom = base + 1 + nr * kSeg;
  auto ring = [&](int i, int s) { return base + 1 + i * kSeg + (s % kSeg); };
  for (int s = 0; s < kSeg; ++s) idx.insert(idx.end(), {top, ring(0, s + 1), ring(0, s)});
  for (int i = 0; i + 1 < nr; ++i)
    for (int s = 0; s < kSeg; ++s) {
      idx.insert(idx.end(), {ring(i, s), ring(i, s + 1), ring(i + 1, s)});
      idx.insert(idx.end(), {ring(i, s + 1), ring(i + 1, s + 1), ring(i + 1, s)});
    }
  for (int s = 0; s < kSeg; ++s) idx.insert(idx.end(), {bottom, ring(nr - 1, s), ring(nr - 1, s + 1)});
}

}  // namespace

void BoxCollider::SetSize(const glm::vec3& size) {
  // A size that is not finite is ignored and the old one stays; negative sides are made positive,
  // so -2 counts as 2.
  if (!math::Finite(size)) return;
  size_ = glm::abs(size);
  ShapeChanged();
}

// The first three matrix columns are the node's axes in world space with scale included, so
// multiplying them by the half size gives the half axes directly.
void BoxCollider::AppendWorldTriangles(std::vector<glm::vec3>& v, std::vector<int>& idx) const {
  const glm::mat4& m = Node().LocalToWorld();
  const glm::vec3 c = glm::vec3(m * glm::vec4(Center(), 1.f));
  const glm::vec3 h = size_ * 0.5f;
  AppendBox(c, glm::vec3(m[0]) * h.x, glm::vec3(m[1]) * h.y, glm::vec3(m[2]) * h.z, v, idx);
}

void SphereCollider::SetRadius(float radius) {
  if (!std::isfinite(radius)) return;
  radius_ = std::max(radius, 0.f);
  ShapeChanged();
}

void SphereCollider::AppendWorldTriangles(std::vector<glm::vec3>& v, std::vector<int>& idx) const {
  AppendCapsule(Node().LocalToWorld(), Center(), radius_, 0.f, v, idx);
}

// With a kept height the segment gives way: height 2 and radius 0.75 leave a segment of 0.5.
// height_ holds the requested value even when the segment is clamped to 0, so a smaller radius
// later brings the segment back.
void CapsuleCollider::SetRadius(float radius) {
  if (!std::isfinite(radius)) return;
  radius_ = std::max(radius, 0.f);
  if (keepHeight_) segment_ = std::max(height_ - 2.f * radius_, 0.f);
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  if (!std::isfinite(height)) return;
  height_ = std::max(height, 0.f);
  keepHeight_ = true;
  segment_ = std::max(height_ - 2.f * radius_, 0.f);
  ShapeChanged();
}

// From here on the segment is what stays, and a later radius change alters the full height.
// height_ keeps its old value but is not read again until SetHeight sets it.
void CapsuleCollider::SetSegmentLength(float length) {
  if (!std::isfinite(length)) return;
  segment_ = std::max(length, 0.f);
  keepHeight_ = false;
  ShapeChanged();
}

void CapsuleCollider::AppendWorldTriangles(std::vector<glm::vec3>& v, std::vector<int>& idx) const {
  AppendCapsule(Node().LocalToWorld(), Center(), radius_, segment_ * 0.5f, v, idx);
}

// A refused mesh also clears the one held before, so the collider ends up without a shape rather
// than with an outdated one.
void MeshCollider::SetMesh(std::vector<glm::vec3> vertices, std::vector<int> indices) {
  const auto n = static_cast<long long>(vertices.size());
  std::string problem;
  if (indices.empty() || indices.size() % 3 != 0)
    problem = "the index count is not a positive multiple of 3";
  else if (std::any_of(indices.begin(), indices.end(), [&](int i) { return i < 0 || i >= n; }))
    problem = "an index is outside the vertex list";
  else if (!std::all_of(vertices.begin(), vertices.end(), [](const glm::vec3& p) { return math::Finite(p); }))
    problem = "a vertex is not a finite number";
  if (!problem.empty()) {
    Log::Error("Mesh collider on '{}' refused: {} ({} vertices, {} indices)", Owner().Name(), problem, vertices.size(),
               indices.size());
    vertices_.clear();
    indices_.clear();
  } else {
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
  }
  ShapeChanged();
}

void MeshCollider::AppendWorldTriangles(std::vector<glm::vec3>& v, std::vector<int>& idx) const {
  const glm::mat4& m = Node().LocalToWorld();
  const int base = static_cast<int>(v.size());
  for (const auto& p : vertices_) v.push_back(glm::vec3(m * glm::vec4(p + Center(), 1.f)));
  for (int i : indices_) idx.push_back(base + i);
}

namespace physics_detail {

// ---- shapes ---------------------------------------------------------------------------

void WorldImpl::BuildShape(ColliderState& s) {
  Collider& c = *s.self;
  // The scaled wrapper refers to the mesh shape, and that one to the vertex array, so they are
  // freed from the outside in.
  s.scaled.reset();
  s.shape.reset();
  s.meshArray.reset();
  const glm::vec3 sc = c.Node().LossyScale();
  // Kept so that ShapePose scales the centre offset by the same scale the shape was built with.
  s.builtScale = sc;
  const glm::vec3 a = glm::abs(sc);
  if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
    // A flat or zero-sized box still gets a half extent of 0.001 on each axis, and the round
    // shapes below get the same smallest radius.
    glm::vec3 h = glm::max(box->Size() * 0.5f * a, glm::vec3(1e-3f));
    s.shape = std::make_unique<btBoxShape>(ToBt(h));
  } else if (auto* sp = dynamic_cast<SphereCollider*>(&c)) {
    s.shape = std::make_unique<btSphereShape>(std::max(sp->Radius() * std::max({a.x, a.y, a.z}), 1e-3f));
  } else if (auto* cap = dynamic_cast<CapsuleCollider*>(&c)) {
    // The caps have to stay round, so the larger of the two side scales wins: radius 0.5 under
    // scale (1, 1, 2) gives 1.
    const float r = std::max(cap->Radius() * std::max(a.x, a.z), 1e-3f);
    // Scaled: the full height scales along Y, the caps stay round.
    const float seg =
        a.y == 1.f && a.x == a.z ? cap->SegmentLength() * a.x : std::max(cap->Height() * a.y - 2.f * r, 0.f);
    s.shape = std::make_unique<btCapsuleShape>(r, seg);
  } else if (auto* mesh = dynamic_cast<MeshCollider*>(&c)) {
    // Without triangles all three pointers stay empty, and Attach then leaves the collider out of
    // the collision world.
    if (mesh->Indices().empty()) return;
    auto* arr = new btTriangleIndexVertexArray();
    btIndexedMesh im;
    im.m_numTriangles = static_cast<int>(mesh->Indices().size() / 3);
    // Bullet keeps these pointers and does not copy the data. The collider's vectors must outlive
    // the shape, and changing them calls for a rebuild.
    im.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->Indices().data());
    im.m_triangleIndexStride = 3 * sizeof(int);
    im.m_numVertices = static_cast<int>(mesh->Vertices().size());
    im.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->Vertices().data());
    im.m_vertexStride = sizeof(glm::vec3);
    im.m_indexType = PHY_INTEGER;
    im.m_vertexType = PHY_FLOAT;
    arr->addIndexedMesh(im, PHY_INTEGER);
    s.meshArray.reset(arr);
    auto* bvh = new btBvhTriangleMeshShape(arr, true, true);
    s.shape.reset(bvh);
    // The signed scale is used here, not the absolute one, so a mirrored node also mirrors its
    // mesh.
    if (!SameScale(sc, glm::vec3(1.f))) s.scaled = std::make_unique<btScaledBvhTriangleMeshShape>(bvh, ToBt(sc));
  }
}

// World pose of the shape (node pose, then the scaled centre offset).
btTransform WorldImpl::ShapePose(const ColliderState& s) {
  const Collider& c = *s.self;
  btTransform t = NodePose(c.Node());
  // The offset is scaled here and then turned with the node: centre (1, 0, 0) under scale 2 lies 2
  // units along the node's X axis.
  if (c.Center() != glm::vec3(0.f)) t = t * btTransform(btQuaternion::getIdentity(), ToBt(c.Center() * s.builtScale));
  return t;
}

void ColliderState::Queue() {
  // The flag keeps a collider from being listed twice; RemoveCollider relies on that when it
  // erases a single entry.
  if (queued) return;
  queued = true;
  world->movedColliders.push_back(this);
}

// ---- ownership ------------------------------------------------------------------------

RigidBody* WorldImpl::NearestBody(const Collider& c) {
  // The search starts at the collider's own object and goes up to the root. Bodies without state
  // are passed over, so a body further up can take the collider.
  for (const SceneObject* o = &c.Owner(); o; o = o->Parent())
    for (auto* b : o->FindComponents<RigidBody>())
      if (b->state_) return b;
  return nullptr;
}

void WorldImpl::AddCollider(Collider& c) {
  // A second call changes nothing, so a collider has one state and one place in the list.
  if (c.state_) return;
  c.state_ = std::make_unique<ColliderState>();
  ColliderState& s = *c.state_;
  s.self = &c;
  s.world = this;
  s.phys.collider = &s;
  s.phys.single = &c;
  s.order = ++colliderOrder;
  colliders.push_back(&c);
  c.Node().AddWatcher(s);
  BuildShape(s);
  Attach(s, NearestBody(c));
}

// Places the collider: into a body (compound part or riding trigger) or on its own.
void WorldImpl::Attach(ColliderState& s, RigidBody* body) {
  Collider& c = *s.self;
  // The next step takes it as it stands now.
  s.Queue();
  s.parentNode = c.Node().Parent();
  s.layer = c.Owner().Layer();
  s.refused = false;
  // Without a shape the collider stays registered and queued but has neither a body nor a
  // collision object.
  if (!s.UsedShape()) return;
  const bool isMesh = dynamic_cast<MeshCollider*>(&c) != nullptr;
  // Triggers never join the compound, since they must overlap without pushing. Meshes join it just
  // while the body is kinematic.
  if (body && !c.IsTrigger() && !(isMesh && !body->IsKinematic())) {
    s.body = body->state_.get();
    s.inCompound = true;
    s.body->parts.push_back(&s);
    RebuildBodyShape(*s.body);
    return;
  }
  if (body && isMesh && !c.IsTrigger()) {
    Log::Warning("Mesh collider on '{}' is under a dynamic body; a static mesh cannot move with it and is left out",
                 c.Owner().Name());
    // The body is remembered without joining its parts or triggers, so ShapeChanged can pass it to
    // Attach again and Detach finds nothing to erase.
    s.refused = true;
    s.body = body->state_.get();
    return;
  }
  s.body = body ? body->state_.get() : nullptr;
  if (s.body) s.body->triggers.push_back(&s);
  s.object = std::make_unique<btCollisionObject>();
  s.object->setCollisionShape(s.UsedShape());
  s.object->setWorldTransform(ShapePose(s));
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  // Overlaps are still found with this flag, but the solver pushes nothing apart.
  if (c.IsTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  s.object->setCollisionFlags(flags);
  // Leads from Bullet's object back to the collider, through the fields AddCollider filled in.
  s.object->setUserPointer(&s.phys);
  s.object->setFriction(0.5f);
  world.addCollisionObject(s.object.get(), static_cast<int>(Layers::Bit(s.layer)), c.IsTrigger() ? kProxyTrigger : 0);
  // Solid statics rest like the world's ground; triggers stay awake so that resting bodies
  // inside them are still inside.
  s.object->forceActivationState(c.IsTrigger() ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  s.nodeVersion = c.Node().Version();
}

void WorldImpl::Detach(ColliderState& s) {
  if (s.object) {
    world.removeCollisionObject(s.object.get());
    s.object.reset();
  }
  if (s.body) {
    // The collider must be off the list before RebuildBodyShape runs, or the new compound would
    // still contain it. The shape itself is not freed here.
    auto& list = s.inCompound ? s.body->parts : s.body->triggers;
    list.erase(std::remove(list.begin(), list.end(), &s), list.end());
    BodyState* b = s.body;
    s.body = nullptr;
    if (s.inCompound) {
      s.inCompound = false;
      RebuildBodyShape(*b);
    }
  }
  s.inCompound = false;
}

// A mesh collider joins a body that turns kinematic, and leaves one that turns dynamic.
void WorldImpl::ReattachMeshes(RigidBody& b) {
  // Other shapes attach the same way to both kinds of body, so meshes alone are placed again. The
  // loop walks a copy, so it does not depend on the list staying unchanged.
  for (Collider* c : std::vector<Collider*>(colliders))
    if (c->state_ && dynamic_cast<MeshCollider*>(c) && NearestBody(*c) == &b) Reattach(*c->state_, &b);
}

void WorldImpl::Reattach(ColliderState& s, RigidBody* body) {
  Detach(s);
  Attach(s, body);
}

void WorldImpl::RemoveCollider(Collider& c, bool deliverLeaves) {
  if (!c.state_) return;
  ColliderState& s = *c.state_;
  // Read before Detach clears it, and held by a Ref because a callback below may destroy the body.
  RigidBody* body = s.body ? s.body->self : nullptr;
  Ref<RigidBody> bodyRef(body);
  // Contacts end now: the other side hears of it at once (after the collider has left the
  // world, so that a callback may switch it on again).
  std::vector<Ref<Collider>> others;
  for (auto it = pairs.begin(); it != pairs.end();) {
    if (it->first.a == &c || it->first.b == &c) {
      // A leave is owed just for trigger pairs whose enter was recorded; solid pairs end without a
      // callback.
      if (it->second.trigger && it->second.entered)
        others.emplace_back(const_cast<Collider*>(it->first.a == &c ? it->first.b : it->first.a));
      it = pairs.erase(it);
    } else {
      ++it;
    }
  }
  // In the order they came into the world, not the map's.
  std::sort(others.begin(), others.end(),
            [](const Ref<Collider>& x, const Ref<Collider>& y) { return CameFirst(x.Get(), y.Get()); });
  Detach(s);
  colliders.erase(std::remove(colliders.begin(), colliders.end(), &c), colliders.end());
  if (s.queued) movedColliders.erase(std::find(movedColliders.begin(), movedColliders.end(), &s));
  c.Node().RemoveWatcher(s);
  // From here on s is dangling. With the state gone, a callback can add the collider afresh.
  c.state_.reset();
  if (!deliverLeaves || shuttingDown) return;
  Ref<Collider> self(&c);
  // Both sides are checked again on each round, because the callback before may have destroyed
  // either of them.
  for (auto& o : others)
    if (self && o) DeliverTrigger(c, bodyRef.Get(), *o, o->AttachedRigidBody(), false);
}

}  // namespace physics_detail

// ---- Collider -----------------------------------------------------------------------------
namespace {
physics_detail::WorldImpl* WorldOf(const std::unique_ptr<physics_detail::ColliderState>& s) {
  return s ? s->world : nullptr;
}
}  // namespace

Collider::Collider() = default;
Collider::~Collider() {
  // No leaves are delivered from the destructor, as the object is already being torn down. After
  // OnDestroyed the state is gone and this does nothing.
  if (auto* w = WorldOf(state_)) w->RemoveCollider(*this, false);
}

void Collider::OnEnabled() { PhysicsWorld::Get().impl_->AddCollider(*this); }
void Collider::OnDisabled() {
  if (auto* w = WorldOf(state_)) w->RemoveCollider(*this, true);
}
void Collider::OnDestroyed() {
  if (auto* w = WorldOf(state_)) w->RemoveCollider(*this, true);
}

void Collider::ShapeChanged() {
  if (!state_) return;
  auto& s = *state_;
  // Detach clears s.body, so the body is read first and handed on to Attach.
  RigidBody* body = s.body ? s.body->self : nullptr;
  s.world->Detach(s);
  s.world->BuildShape(s);
  s.world->Attach(s, body);
}

void Collider::SetTrigger(bool trigger) {
  if (trigger_ == trigger) return;
  trigger_ = trigger;
  if (state_) {
    // Solid and trigger contacts are different things: the old ones end.
    auto* w = state_->world;
    // RemoveCollider frees state_, which is why the world pointer was copied out first.
    // AddCollider then makes a new state, so contacts start over under the new kind.
    w->RemoveCollider(*this, true);
    w->AddCollider(*this);
  }
}

void Collider::SetCenter(const glm::vec3& center) {
  center_ = center;
  ShapeChanged();
}

RigidBody* Collider::AttachedRigidBody() const { return state_ && state_->body ? state_->body->self : nullptr; }

SceneObject* Collision::OtherObject() const { return collider ? &collider->Owner() : nullptr; }

}  // namespace engine
