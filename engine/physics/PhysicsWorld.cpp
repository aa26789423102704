/*
 * Runs the fixed physics step on a Bullet world and answers ray, sphere-sweep and overlap queries
 * against it. A step copies what game code changed on the scene nodes into Bullet, simulates,
 * writes the poses of moving bodies back, and compares the contacts found with the pairs
 * remembered from earlier steps to make enter, leave and collision events. Game code hears of
 * those events last, when Bullet's data is no longer being read. The user pointer of a Bullet
 * object leads to a PhysObj, and contacts, the pair filter and the queries all get back to engine
 * colliders through it.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {
namespace physics_detail {

namespace {

// A trigger pair touches from this separation down (metres); a solid pair as soon as Bullet
// keeps a contact point for it (within its contact threshold), because that is when the
// solver starts acting on it and the bodies' approach speed is still known.
constexpr float kTouch = 0.f;
constexpr float kSolidTouch = 0.05f;
// The casts refuse a NaN distance but accept infinity; capping it here keeps the end point of the
// ray finite.
constexpr float kMaxRayLength = 1e5f;

// The limits are about a micrometre of offset and about a thousandth of a radian of turn. The dot
// product is taken without its sign because q and -q are the same rotation.
bool SameTransform(const btTransform& a, const btTransform& b) {
  return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
         std::fabs(a.getRotation().dot(b.getRotation())) > 1.f - 1e-7f;
}

}  // namespace

// A direct body has no compound, so a child index means nothing for it and its first part answers.
// An index outside the parts falls back to part 0 too: with three parts, 2 gives the third and -1
// the first. HitCollider, used by the queries, returns nullptr in that last case instead.
Collider* PhysObj::ColliderFor(int index) const {
  if (single) return single;
  if (collider) return collider->self;
  if (!body || body->parts.empty()) return nullptr;
  if (body->direct || index < 0 || index >= static_cast<int>(body->parts.size())) return body->parts[0]->self;
  return body->parts[static_cast<std::size_t>(index)]->self;
}

RigidBody* PhysObj::Body() const {
  if (body) return body->self;
  return collider && collider->body ? collider->body->self : nullptr;
}

WorldImpl::WorldImpl() {
  std::fill(std::begin(matrix), std::end(matrix), Layers::kAll);
  world.setGravity(btVector3(0, -9.81f, 0));
  // Bullet refreshes the bounds of sleeping and static objects only when asked: SyncIn asks
  // for every static collider that moved, Teleport for every body put somewhere.
  world.setForceUpdateAllAabbs(false);
  // Must be set before a pair is tested, since the filter reads the layer matrix through this
  // pointer.
  filter.world = this;
  world.getPairCache()->setOverlapFilterCallback(&filter);
}

WorldImpl::~WorldImpl() {
  // Components outlive nothing here: the runtime destroys scenes before services, but a
  // world made and dropped by hand may still hold some.
  for (Joint* j : std::vector<Joint*>(joints)) RemoveJoint(*j);
  // Joints go before bodies because a Bullet constraint refers to the rigid bodies it ties. The
  // loops walk copies, so that a removal may edit the member list, and false asks for no leave
  // events while the world is going away.
  for (Collider* c : std::vector<Collider*>(colliders)) RemoveCollider(*c, false);
  for (RigidBody* b : std::vector<RigidBody*>(bodies)) RemoveBody(*b);
}

// ---- the step ---------------------------------------------------------------------------
void WorldImpl::SyncIn() {
  // Bodies come before colliders: the collider loop below reads nodeTouched and the node poses of
  // the bodies.
  for (RigidBody* b : bodies) {
    BodyState& s = *b->state_;
    if (b->Owner().Layer() != s.layer) {
      s.layer = b->Owner().Layer();
      RebuildBodyShape(s);
    }
    // SyncOut stores the version after its own write to a dynamic body's node, so a difference
    // here means somebody else changed the node since.
    s.nodeTouched = b->Node().Version() != s.nodeVersion;
    // Before its first step a kinematic body has made no move: where game code put its node
    // since it came in (a pooled object sent to its start) is where it starts.
    if (s.nodeTouched) Teleport(s, s.stepped);
    // Kept for FillCollisions: by the time contacts are gathered, the solver has already changed
    // the velocity. It is read after Teleport so that it is the velocity the step starts with.
    s.preStepVelocity = ToGlm(s.rb->getLinearVelocity());
  }
  // Only the colliders whose node told of a move, a new parent or layer (or that were placed
  // anew); in the order of `colliders`, in which Bullet has to hear of them.
  syncing.swap(movedColliders);
  std::sort(syncing.begin(), syncing.end(),
            [](const ColliderState* a, const ColliderState* b) { return a->order < b->order; });
  for (ColliderState* state : syncing) {
    ColliderState& s = *state;
    // Cleared before the work, so that a change made from here on can queue the collider again.
    // That goes to movedColliders, not to the list being walked.
    s.queued = false;
    Collider* c = s.self;
    const SceneNode& n = c->Node();
    // A new parent can mean another body, and a new layer other filter bits, so the collider is
    // placed again from scratch instead of being moved.
    if (n.Parent() != s.parentNode || c->Owner().Layer() != s.layer) {
      Reattach(s, NearestBody(*c));
      continue;
    }
    if (n.Version() == s.nodeVersion) continue;
    s.nodeVersion = n.Version();
    // On its body's node, which only the world moved: nothing changed for the shape.
    if (s.inCompound && &n == &s.body->self->Node() && !s.body->nodeTouched) continue;
    // The scale is built into the shape, so a change needs a new one. Detach comes first because
    // Bullet's objects hold plain pointers to the shape that BuildShape replaces, and the body is
    // read before that so Attach can return the collider to it.
    if (!SameScale(n.LossyScale(), s.builtScale)) {
      RigidBody* body = s.body ? s.body->self : nullptr;
      Detach(s);
      BuildShape(s);
      Attach(s, body);
      continue;
    }
    // The version can change while the pose stays within tolerance; the broadphase is then left
    // alone. When the pose did change, the bounds must be refreshed by hand, since the world does
    // not do it for objects at rest.
    if (s.object) {
      const btTransform t = ShapePose(s);
      if (!SameTransform(t, s.object->getWorldTransform())) {
        s.object->setWorldTransform(t);
        world.updateSingleAabb(s.object.get());
      }
    } else if (s.inCompound && s.body && s.body->compound && &n != &s.body->self->Node()) {
      // The pose is compared relative to the body, so a child node merely carried along costs
      // nothing. With no rotation, a body at x = 10 and a collider at x = 12 give 2; after both
      // move by 5 it is still 2 and the compound is not touched.
      const btTransform local = NodePose(s.body->self->Node()).inverse() * ShapePose(s);
      if (!SameTransform(local, s.localInBody)) {
        s.localInBody = local;
        auto& parts = s.body->parts;
        // The parts are in compound child order, so the position in the list is also Bullet's
        // child index. Breaking that order would move the wrong child.
        const int idx = static_cast<int>(std::find(parts.begin(), parts.end(), &s) - parts.begin());
        s.body->compound->updateChildTransform(idx, local, true);
        // A sleeping body's bounds are not refreshed by the step.
        if (s.body->inWorld && !s.body->rb->isActive()) world.updateSingleAabb(s.body->rb.get());
      }
    }
  }
  syncing.clear();
  // Constraints still missing are made last, when bodies and colliders already stand where this
  // step begins.
  for (Joint* j : joints)
    if (j->state_ && !j->state_->constraint) MakeConstraint(*j);
}

void WorldImpl::SyncOut() {
  for (RigidBody* b : bodies) {
    BodyState& s = *b->state_;
    // Set before the kinematic test, because SyncIn uses it to tell a kinematic body's starting
    // place from a real move.
    s.stepped = true;
    // A kinematic body follows its node, so there is nothing to write back.
    if (b->kinematic_) continue;
    if (s.rb->isActive()) {
      const btTransform& t = s.rb->getWorldTransform();
      b->Node().SetPositionAndRotation(ToGlm(t.getOrigin()), glm::normalize(ToGlm(t.getRotation())));
    }
    // Read after the write above, so that the world's own move does not look like a touch by game
    // code in the next SyncIn.
    s.nodeVersion = b->Node().Version();
  }
}

// Pairs seen in this run get the new stamp, and those left with an older one have ended. For
// example, a pair stamped 7 that has no manifold points in run 8 still says 7 and is dropped,
// unless both sides sleep. New pairs are put in the event list first and ended ones after them.
void WorldImpl::GatherContacts() {
  ++stamp;
  events.clear();
  manifoldCount = pointCount = 0;
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int np = m->getNumContacts();
    if (np == 0) continue;
    ++manifoldCount;
    pointCount += np;
    const auto* pa = static_cast<const PhysObj*>(m->getBody0()->getUserPointer());
    const auto* pb = static_cast<const PhysObj*>(m->getBody1()->getUserPointer());
    if (!pa || !pb) continue;
    // The first point decides which two colliders the whole manifold stands for.
    const btManifoldPoint& p0 = m->getContactPoint(0);
    Collider* ca = pa->ColliderFor(p0.m_index0);
    Collider* cb = pb->ColliderFor(p0.m_index1);
    if (!ca || !cb || ca == cb) continue;
    const PairKey key = KeyOf(ca, cb);
    auto it = pairs.find(key);
    // A known pair is only kept alive here; the distance limits below apply to new pairs. A
    // trigger pair at a separation of 0.01 does not begin, but one that has begun lasts at 0.01
    // while Bullet keeps a point for it, which avoids flicker at the edge.
    if (it != pairs.end()) {
      it->second.stamp = stamp;
      continue;
    }
    float minDist = p0.getDistance();
    for (int k = 1; k < np; ++k) minDist = std::min(minDist, m->getContactPoint(k).getDistance());
    const bool trigger = ca->IsTrigger() || cb->IsTrigger();
    if (minDist > (trigger ? kTouch : kSolidTouch)) continue;
    PairInfo info;
    info.stamp = stamp;
    info.trigger = trigger;
    pairs.emplace(key, info);
    PendingEvent e{
        info.trigger ? PendingEvent::Enter : PendingEvent::Collide, Ref<Collider>(ca), Ref<Collider>(cb), {}, {}};
    // The contact data is copied now because the manifold belongs to Bullet, and a callback run
    // before this event is delivered may remove it.
    if (!info.trigger) FillCollisions(e, *m, *pa, *pb, *ca, *cb);
    events.push_back(std::move(e));
  }
  // The pairs that ended, told in the order of their colliders, not the map's.
  std::vector<PairKey> ended;
  for (auto it = pairs.begin(); it != pairs.end();) {
    PairInfo& info = it->second;
    if (info.stamp == stamp) {
      ++it;
      continue;
    }
    // Both sides asleep: Bullet leaves the pair alone, and so do we.
    const btCollisionObject* oa = ObjectOf(*it->first.a);
    const btCollisionObject* ob = ObjectOf(*it->first.b);
    if (oa && ob && !oa->isActive() && !ob->isActive()) {
      info.stamp = stamp;
      ++it;
      continue;
    }
    // Solid pairs end without an event; touching again makes a new pair and a new collision. A
    // trigger pair whose enter never went out ends silently as well.
    if (info.trigger && info.entered) ended.push_back(it->first);
    it = pairs.erase(it);
  }
  // Sorted by the first collider, then the second: pairs with orders (2,3), (1,5), (1,4) are told
  // as (1,4), (1,5), (2,3).
  std::sort(ended.begin(), ended.end(),
            [](const PairKey& x, const PairKey& y) { return x.a != y.a ? CameFirst(x.a, y.a) : CameFirst(x.b, y.b); });
  for (const PairKey& k : ended)
    events.push_back({PendingEvent::Leave,
                      Ref<Collider>(const_cast<Collider*>(k.a)),
                      Ref<Collider>(const_cast<Collider*>(k.b)),
                      {},
                      {}});
}

// Both colliders must have their state, as it is read unchecked. Dispatch tests for it before it
// asks for a key.
bool WorldImpl::CameFirst(const Collider* x, const Collider* y) { return x->state_->order < y->state_->order; }

// Bullet may list the same two bodies either way round, so both orders of arguments have to give
// one key: colliders with orders 9 and 4 become (4, 9) in either case.
PairKey WorldImpl::KeyOf(const Collider* x, const Collider* y) {
  return CameFirst(y, x) ? PairKey{y, x} : PairKey{x, y};
}

// The Bullet object a collider is part of now.
const btCollisionObject* WorldImpl::ObjectOf(const Collider& c) {
  // An own object wins over the body, so a trigger riding on a body gives its own object, while a
  // compound part gives the rigid body it is merged into.
  const ColliderState* s = c.state_.get();
  if (!s) return nullptr;
  if (s->object) return s->object.get();
  return s->body && s->inCompound ? s->body->rb.get() : nullptr;
}

// Dynamic bodies give the velocity saved in SyncIn, before the solver acted. Kinematic ones give
// their present velocity, which Bullet works out from their motion during the step, and static
// colliders give zero. Spin is not included.
glm::vec3 WorldImpl::PreStepVelocity(const PhysObj& p) {
  const BodyState* b = p.body ? p.body : (p.collider ? p.collider->body : nullptr);
  return b && !b->self->kinematic_ ? b->preStepVelocity : (b ? ToGlm(b->rb->getLinearVelocity()) : glm::vec3(0.f));
}

void WorldImpl::FillCollisions(PendingEvent& e, const btPersistentManifold& m, const PhysObj& pa, const PhysObj& pb,
                               Collider& ca, Collider& cb) {
  // Each side is told the other's velocity as seen from itself. A ball falling at y = -5 onto a
  // static floor gets 0 - (-5) = +5, and the floor gets -5.
  const glm::vec3 va = PreStepVelocity(pa), vb = PreStepVelocity(pb);
  Collision& A = e.forA;
  Collision& B = e.forB;
  A.collider = Ref<Collider>(&cb);
  A.rigidBody = Ref<RigidBody>(pb.Body());
  A.thisCollider = Ref<Collider>(&ca);
  A.relativeVelocity = vb - va;
  B.collider = Ref<Collider>(&ca);
  B.rigidBody = Ref<RigidBody>(pa.Body());
  B.thisCollider = Ref<Collider>(&cb);
  B.relativeVelocity = va - vb;
  for (int k = 0; k < m.getNumContacts(); ++k) {
    const btManifoldPoint& p = m.getContactPoint(k);
    // Bullet's normal points from body 1 to body 0.
    const glm::vec3 nB = ToGlm(p.m_normalWorldOnB);
    // Each side gets the point on its own surface and a normal pointing towards itself, hence the
    // changed sign for B. The distance is negative where the shapes overlap.
    A.contacts.push_back({ToGlm(p.getPositionWorldOnA()), nB, p.getDistance()});
    B.contacts.push_back({ToGlm(p.getPositionWorldOnB()), -nB, p.getDistance()});
  }
  A.contactCount = B.contactCount = m.getNumContacts();
}

// The components that hear about a contact of collider `c`: its object's, then its body's
// object's when that is another object.
void WorldImpl::Receivers(Collider& c, RigidBody* body, std::vector<Ref<SceneComponent>>& out) {
  // The receivers are collected up front as Refs, because a callback may add or destroy components
  // while the list is being walked.
  out.clear();
  auto add = [&](SceneObject& o) {
    for (auto& comp : o.Components()) out.emplace_back(comp.get());
  };
  add(c.Owner());
  if (body && &body->Owner() != &c.Owner()) add(body->Owner());
}

// bodyA / bodyB: the bodies the colliders belong (or belonged, for one just removed) to.
void WorldImpl::DeliverTrigger(Collider& a, RigidBody* bodyA, Collider& b, RigidBody* bodyB, bool enter) {
  Ref<Collider> ra(&a), rb(&b);
  // Held as a Ref because callbacks on the first side may destroy this body. The second side's
  // receivers are then taken from the collider's object alone.
  Ref<RigidBody> keepB(bodyB);
  std::vector<Ref<SceneComponent>> recv;
  Receivers(a, bodyA, recv);
  for (auto& r : recv) {
    if (!ra || !rb) return;
    if (r && r->IsActiveAndEnabled())
      enter ? ComponentEvents::TriggerEnter(*r, *rb) : ComponentEvents::TriggerLeave(*r, *rb);
  }
  // The loop tests before each call, so what its last callback did is noticed only here.
  if (!ra || !rb) return;
  Receivers(b, keepB.Get(), recv);
  for (auto& r : recv) {
    if (!ra || !rb) return;
    if (r && r->IsActiveAndEnabled())
      enter ? ComponentEvents::TriggerEnter(*r, *ra) : ComponentEvents::TriggerLeave(*r, *ra);
  }
}

void WorldImpl::DeliverCollision(PendingEvent& e) {
  std::vector<Ref<SceneComponent>> recv;
  // Dispatch has made sure that both colliders are alive and in the world. The first side hears
  // before the second side's receivers are even collected.
  Receivers(*e.a, e.a->AttachedRigidBody(), recv);
  for (auto& r : recv) {
    if (!e.a || !e.b) return;
    if (r && r->IsActiveAndEnabled()) ComponentEvents::CollisionEnter(*r, e.forA);
  }
  // Stricter than the tests in the loops: if a callback took either collider out of the world
  // without destroying it, the second side is not told.
  if (!e.a || !e.b || !e.a->state_ || !e.b->state_) return;
  Receivers(*e.b, e.b->AttachedRigidBody(), recv);
  for (auto& r : recv) {
    if (!e.a || !e.b) return;
    if (r && r->IsActiveAndEnabled()) ComponentEvents::CollisionEnter(*r, e.forB);
  }
}

void WorldImpl::Dispatch() {
  // The events are moved to a local list, so that callbacks which change `events` cannot disturb
  // this loop.
  std::vector<PendingEvent> batch;
  batch.swap(events);
  for (PendingEvent& e : batch) {
    if (!e.a || !e.b) continue;
    if (e.kind != PendingEvent::Leave) {
      // Still in the world and still touching (an earlier callback may have ended it).
      if (!e.a->state_ || !e.b->state_) continue;
      auto it = pairs.find(KeyOf(e.a.Get(), e.b.Get()));
      if (it == pairs.end()) continue;
      // Marked before the callbacks run: if one of them ends the pair, the enter already counts as
      // sent and a leave is owed.
      it->second.entered = true;
    }
    if (e.kind == PendingEvent::Collide)
      DeliverCollision(e);
    else
      DeliverTrigger(*e.a, e.a->AttachedRigidBody(), *e.b, e.b->AttachedRigidBody(), e.kind == PendingEvent::Enter);
  }
}

void WorldImpl::CheckBrokenJoints() {
  // Bullet disables a constraint whose breaking limit is exceeded. The broken ones are gathered
  // first, since switching a joint off may change the list being walked, and the Refs cover a
  // joint that goes away meanwhile.
  std::vector<Ref<Joint>> broken;
  for (Joint* j : joints)
    if (j->state_ && j->state_->constraint && !j->state_->constraint->isEnabled()) broken.emplace_back(j);
  for (auto& j : broken)
    if (j) {
      Log::Info("Joint on '{}' broke", j->Owner().Name());
      j->SetEnabled(false);
    }
}

void WorldImpl::Step(float dt) {
  if (dt <= 0.f) return;
  stepping = true;
  SyncIn();
  // One substep at most, as long as the whole dt, so each call advances exactly dt and leaves no
  // remainder for Bullet to interpolate.
  world.stepSimulation(dt, 1, dt);
  SyncOut();
  // Contacts are read before joints are switched off or game code is called, as either may alter
  // the world and its manifolds.
  GatherContacts();
  stepping = false;
  CheckBrokenJoints();
  Dispatch();
}

bool Filter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
  const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
  const auto* a = static_cast<const PhysObj*>(o0->getUserPointer());
  const auto* b = static_cast<const PhysObj*>(o1->getUserPointer());
  if (!a || !b) {
    // Objects that are not ours (none today): Bullet's own group rule.
    return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) &&
           (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
  }
  // A trigger riding on a body counts as that body here, so it never meets the body's own parts.
  const BodyState* ba = a->body ? a->body : a->collider->body;
  const BodyState* bb = b->body ? b->body : b->collider->body;
  if (!ba && !bb) return false;  // two statics never meet
  if (ba == bb) return false;    // parts of one body
  // Two solids of which neither moves by physics (static or kinematic) push nothing and
  // report nothing: kinematic walkers skip the narrow phase against the ground and houses.
  // (Triggers still meet everything their layers allow.)
  auto solid = [](const PhysObj* o) { return o->body || !o->collider->self->IsTrigger(); };
  auto dynamic = [](const BodyState* s) { return s && !s->self->IsKinematic(); };
  if (solid(a) && solid(b) && !dynamic(ba) && !dynamic(bb)) return false;
  // A body meets others by its own object's layer, whatever layers its parts are on. Testing one
  // direction is enough because SetLayersCollide writes both: for layers 2 and 5, bit 5 of row 2
  // equals bit 2 of row 5.
  const int la = a->body ? a->body->layer : a->collider->layer;
  const int lb = b->body ? b->body->layer : b->collider->layer;
  return (world->matrix[la] >> lb) & 1u;
}

}  // namespace physics_detail

using physics_detail::ToBt;
using physics_detail::ToGlm;

// ---- PhysicsWorld -------------------------------------------------------------------------
PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<physics_detail::WorldImpl>()) { impl_->owner = this; }
// Defined here, where WorldImpl is a complete type, as the unique_ptr needs it to delete the
// world.
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::Get() { return Runtime::Current().Service<PhysicsWorld>(); }

void PhysicsWorld::SetGravity(const glm::vec3& g) {
  impl_->world.setGravity(ToBt(g));
  // Bullet's setGravity also writes into active bodies, so the engine's rule for each body is
  // applied after it, and to sleeping bodies too.
  for (RigidBody* b : impl_->bodies) impl_->ApplyGravity(*b->state_);
}
glm::vec3 PhysicsWorld::Gravity() const { return ToGlm(impl_->world.getGravity()); }

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
  if (a < 0 || b < 0 || a >= Layers::kCount || b >= Layers::kCount) {
    Log::Warning("Collision matrix: layer pair ({}, {}) is out of range", a, b);
    return;
  }
  auto set = [&](int x, int y) {
    if (collide)
      impl_->matrix[x] |= 1u << y;
    else
      impl_->matrix[x] &= ~(1u << y);
  };
  set(a, b);
  set(b, a);
  // Pairs that no longer meet end now (their manifolds go with them).
  if (!collide) {
    auto* cache = impl_->world.getPairCache();
    auto& d = impl_->dispatcher;
    // Walked from the end because removing a pair moves the last one into its place. The engine's
    // own entries in `pairs` stay for now and end in the next GatherContacts, which finds no
    // contact for them.
    for (int i = cache->getNumOverlappingPairs() - 1; i >= 0; --i) {
      btBroadphasePair& p = cache->getOverlappingPairArray()[i];
      if (!impl_->filter.needBroadphaseCollision(p.m_pProxy0, p.m_pProxy1))
        cache->removeOverlappingPair(p.m_pProxy0, p.m_pProxy1, &d);
    }
  }
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
  if (a < 0 || b < 0 || a >= Layers::kCount || b >= Layers::kCount) return false;
  return (impl_->matrix[a] >> b) & 1u;
}

namespace {

using physics_detail::PhysObj;

// Broadphase test on the proxy's bits: layers in the mask, triggers only when asked for.
bool ProxyWanted(const btBroadphaseProxy* proxy, std::uint32_t mask, QueryTriggers triggers) {
  if (!(static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & mask)) return false;
  return triggers == QueryTriggers::Collide || !(proxy->m_collisionFilterMask & physics_detail::kProxyTrigger);
}

// The collider a hit on child `index` of this object refers to, if it is on the mask's layers
// (a compound's proxy only says that some part is).
Collider* HitCollider(const PhysObj& p, int index, std::uint32_t mask) {
  // No layer test is needed for a single collider, since the proxy's bits already stood for it
  // alone.
  if (p.single) return p.single;
  if (!p.body || index < 0 || index >= static_cast<int>(p.body->parts.size())) return nullptr;
  const physics_detail::ColliderState* part = p.body->parts[static_cast<std::size_t>(index)];
  return (mask >> part->layer) & 1u ? part->self : nullptr;
}

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  std::uint32_t mask;
  QueryTriggers triggers;
  Collider* hit = nullptr;
  RigidBody* body = nullptr;
  RayCallback(const btVector3& from, const btVector3& to, std::uint32_t m, QueryTriggers t)
      : ClosestRayResultCallback(from, to), mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return ProxyWanted(proxy, mask, triggers); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // Returning the fraction unchanged refuses a hit without shortening the ray, so objects behind
    // a refused part can still be found.
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    const auto* p = static_cast<const PhysObj*>(r.m_collisionObject->getUserPointer());
    if (!p) return m_closestHitFraction;
    // For a compound, Bullet passes the child's index in the triangle index field. Without shape
    // info there is one plain shape, and index 0 serves.
    Collider* c = HitCollider(*p, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0, mask);
    if (!c) return m_closestHitFraction;
    hit = c;
    body = p->Body();
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

struct SphereCallback : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* query;
  std::uint32_t mask;
  QueryTriggers triggers;
  bool stopAtFirst;
  std::vector<Collider*>* out;
  bool any = false;
  SphereCallback(const btCollisionObject* q, std::uint32_t m, QueryTriggers t, bool first, std::vector<Collider*>* o)
      : query(q), mask(m), triggers(t), stopAtFirst(first), out(o) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    // Once something was found, a check that needs just one hit turns down the remaining objects
    // before their shapes are tested.
    return !(stopAtFirst && any) && ProxyWanted(proxy, mask, triggers);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    // Bullet also reports points that are near but still apart; a positive distance is no overlap.
    if (cp.getDistance() > 0.f) return 0;
    // The query sphere can come as either side, so the other object and its child index are picked
    // to match.
    const bool firstIsQuery = w0->getCollisionObject() == query;
    const btCollisionObject* other = firstIsQuery ? w1->getCollisionObject() : w0->getCollisionObject();
    const auto* p = static_cast<const PhysObj*>(other->getUserPointer());
    if (!p) return 0;
    Collider* c = HitCollider(*p, firstIsQuery ? index1 : index0, mask);
    if (!c) return 0;
    any = true;
    // One collider can give several contact points, but is listed once.
    if (out && std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
    return 0;
  }
};

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  std::uint32_t mask;
  QueryTriggers triggers;
  Collider* hit = nullptr;
  RigidBody* body = nullptr;
  SweepCallback(const btVector3& from, const btVector3& to, std::uint32_t m, QueryTriggers t)
      : ClosestConvexResultCallback(from, to), mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return ProxyWanted(proxy, mask, triggers); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    const auto* p = static_cast<const PhysObj*>(r.m_hitCollisionObject->getUserPointer());
    if (!p) return m_closestHitFraction;
    Collider* c = HitCollider(*p, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0, mask);
    if (!c) return m_closestHitFraction;
    hit = c;
    body = p->Body();
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

}  // namespace

std::optional<RaycastHit> PhysicsWorld::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                                   float maxDistance, std::uint32_t mask,
                                                   QueryTriggers triggers) const {
  // Infinity is allowed for the distance alone; NaN, zero and negative values give no hit, as does
  // a direction too short to normalise.
  if (!math::Finite(origin) || !math::Finite(direction) || std::isnan(maxDistance) || maxDistance <= 0.f ||
      !std::isfinite(radius) || !(radius > 0.f))
    return std::nullopt;
  const float len = glm::length(direction);
  if (len < 1e-12f) return std::nullopt;
  const float dist = std::min(maxDistance, physics_detail::kMaxRayLength);
  const glm::vec3 to = origin + direction / len * dist;
  SweepCallback cb(ToBt(origin), ToBt(to), mask, triggers);
  btSphereShape shape(radius);
  const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  const btTransform end(btQuaternion::getIdentity(), ToBt(to));
  impl_->world.convexSweepTest(&shape, from, end, cb, 0.f);
  if (!cb.hasHit() || !cb.hit) return std::nullopt;
  RaycastHit h;
  h.point = ToGlm(cb.m_hitPointWorld);
  const glm::vec3 n = ToGlm(cb.m_hitNormalWorld);
  // A sweep that gives no usable normal reports the direction back towards the origin, so callers
  // do not get NaN from normalising zero.
  h.normal = glm::length(n) > 1e-12f ? glm::normalize(n) : -direction / len;
  // This is how far the sphere's centre travels, not how far away the hit point is. Radius 0.5
  // cast 10 units straight at a wall 3 away stops at fraction 0.25, so the distance is 2.5.
  h.distance = cb.m_closestHitFraction * dist;
  h.collider = cb.hit;
  h.rigidBody = cb.body;
  h.layer = cb.hit->Owner().Layer();
  return h;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                                std::uint32_t mask, QueryTriggers triggers) const {
  if (!math::Finite(origin) || !math::Finite(direction) || std::isnan(maxDistance) || maxDistance <= 0.f)
    return std::nullopt;
  const float len = glm::length(direction);
  if (len < 1e-12f) return std::nullopt;
  const float dist = std::min(maxDistance, physics_detail::kMaxRayLength);
  const glm::vec3 to = origin + direction / len * dist;
  RayCallback cb(ToBt(origin), ToBt(to), mask, triggers);
  impl_->world.rayTest(cb.m_rayFromWorld, cb.m_rayToWorld, cb);
  if (!cb.hasHit() || !cb.hit) return std::nullopt;
  RaycastHit h;
  h.point = ToGlm(cb.m_hitPointWorld);
  h.normal = glm::normalize(ToGlm(cb.m_hitNormalWorld));
  // The direction was normalised before scaling, so this is in world units whatever its length:
  // direction (0, 0, 2) with distance 10 ends 10 away, and fraction 0.3 means 3.
  h.distance = cb.m_closestHitFraction * dist;
  h.collider = cb.hit;
  h.rigidBody = cb.body;
  h.layer = cb.hit->Owner().Layer();
  return h;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, std::uint32_t mask,
                                                   QueryTriggers triggers) const {
  std::vector<Collider*> out;
  if (!math::Finite(center) || !(radius > 0.f) || !std::isfinite(radius)) return out;
  btSphereShape shape(radius);
  // A temporary object that is never added to the world, so the query makes no pairs and leaves
  // nothing behind.
  btCollisionObject obj;
  obj.setCollisionShape(&shape);
  obj.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  SphereCallback cb(&obj, mask, triggers, false, &out);
  impl_->world.contactTest(&obj, cb);
  return out;
}

bool PhysicsWorld::CheckSphere(const glm::vec3& center, float radius, std::uint32_t mask,
                               QueryTriggers triggers) const {
  if (!math::Finite(center) || !(radius > 0.f) || !std::isfinite(radius)) return false;
  btSphereShape shape(radius);
  btCollisionObject obj;
  obj.setCollisionShape(&shape);
  obj.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  // No output list is passed; the flag in the callback is the whole answer.
  SphereCallback cb(&obj, mask, triggers, true, nullptr);
  impl_->world.contactTest(&obj, cb);
  return cb.any;
}

void PhysicsWorld::OnPhysicsStep(float fixedDeltaTime) { impl_->Step(fixedDeltaTime); }

void PhysicsWorld::OnShutdown() { impl_->shuttingDown = true; }

PhysicsWorld::Stats PhysicsWorld::GetStats() const {
  Stats s;
  s.bodies = static_cast<int>(impl_->bodies.size());
  s.colliders = static_cast<int>(impl_->colliders.size());
  s.joints = 0;
  for (Joint* j : impl_->joints)
    if (j->state_ && j->state_->constraint) ++s.joints;
  // This is Bullet's count right now, including manifolds without points. The next two were
  // counted in the last GatherContacts and can differ from it between steps.
  s.manifolds = impl_->dispatcher.getNumManifolds();
  s.touchingManifolds = impl_->manifoldCount;
  s.contactPoints = impl_->pointCount;
  s.pairs = static_cast<int>(impl_->pairs.size());
  return s;
}

}  // namespace engine
