// Physics workloads, each run on raw Bullet and through engine/physics in the same program,
// so that "layer/<name>" against "<name>" is what the layer costs.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <random>
#include <vector>

#include "bench/support/ReferenceWorkload.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace {

// ---- the workload ---------------------------------------------------------------------------
using Rng = bench_support::WorkloadRng;

// hx, hy and hz are half extents. There is no cy because both worlds put the centre at y = hy,
// which rests the base on y = 0.
struct Building {
  float hx, hy, hz, cx, cz;
};
// The values match `i % 3` in Workload, so 1000 bodies give 334 boxes, 333 spheres and 333
// capsules.
enum Shape { kBox = 0, kSphere = 1, kCapsule = 2 };
struct BodyDesc {
  int shape;
  glm::vec3 dims;  // box half extents; sphere (r); capsule (r, h)
  float mass;
  glm::vec3 pos;
  // Radius of a sphere around pos that encloses the whole shape, used for spacing at placement. A
  // capsule with r 0.5 and h 1.5 gets 0.5 + 0.75 = 1.25.
  float R;
};

// Both worlds build from this one description, so they hold the same scene. The generators have
// fixed seeds, which makes the order of the draws part of the workload: adding, removing or
// swapping a draw changes what follows it in that stream.
struct Workload {
  std::vector<glm::vec3> groundVerts;
  std::vector<int> groundIdx;
  std::vector<Building> buildings;
  std::vector<BodyDesc> bodies;  // 1000; the first 250 are the 250 set

  Workload() {
    bench_support::AppendGroundMesh(groundVerts, groundIdx);
    Rng rb(1000);
    for (int k = 0; k < 50; ++k) {
      Building b;
      b.hx = rb.U(3, 10);
      b.hz = rb.U(3, 10);
      b.hy = rb.U(3, 10);
      b.cx = rb.U(-90, 90);
      b.cz = rb.U(-90, 90);
      buildings.push_back(b);
    }
    Rng r(2000);
    for (int i = 0; i < 1000; ++i) {
      BodyDesc d{};
      d.shape = i % 3;
      if (d.shape == kBox) {
        d.dims.x = r.U(0.25f, 1);
        d.dims.y = r.U(0.25f, 1);
        d.dims.z = r.U(0.25f, 1);
        d.R = glm::length(d.dims);
      } else if (d.shape == kSphere) {
        d.dims.x = r.U(0.25f, 1);
        d.R = d.dims.x;
      } else {
        d.dims.x = r.U(0.2f, 0.5f);
        d.dims.y = r.U(0.5f, 1.5f);
        d.R = d.dims.x + d.dims.y / 2;
      }
      d.mass = r.U(1, 50);
      // Draws positions until one is free. A rejected try still uses up its draws, and there is no
      // limit on tries, so sizes and counts must leave room in the 160 by 160 area.
      for (;;) {
        // Declarators are evaluated left to right, so the draws go x, z, y. The lowest point of
        // the body starts at least 0.1 above y = 0.
        float x = r.U(-80, 80), z = r.U(-80, 80), y = d.R + 0.1f + r.U(0, 3);
        bool ok = true;
        // Tests the footprint only and ignores height, so no body starts above a roof. With hx = 5
        // and R = 1 the centre must be at least 6.5 from cx, or clear by the same rule in z.
        for (const Building& b : buildings)
          if (std::fabs(x - b.cx) < b.hx + d.R + 0.5f && std::fabs(z - b.cz) < b.hz + d.R + 0.5f) ok = false;
        // Compares with earlier bodies only. The placement of the first 250 therefore does not
        // depend on how many follow, which lets a smaller world use a prefix of the list.
        for (int j = 0; ok && j < i; ++j)
          if (glm::distance(glm::vec3(x, y, z), bodies[j].pos) < d.R + bodies[j].R + 0.05f) ok = false;
        if (ok) {
          d.pos = {x, y, z};
          break;
        }
      }
      bodies.push_back(d);
    }
  }
  static const Workload& Get() {
    // Built on the first call and kept until the program ends. RawWorld's ground mesh points into
    // these vectors, so they must neither move nor change afterwards.
    static Workload w;
    return w;
  }
};

constexpr float kDt = 1.f / 50.f;

// ---- raw Bullet -----------------------------------------------------------------------------
struct RawWorld {
  // The order of these members matters: the world keeps pointers to the configuration, dispatcher,
  // broadphase and solver, so they are constructed before it and destroyed after it.
  btDefaultCollisionConfiguration cfg;
  btCollisionDispatcher disp{&cfg};
  btDbvtBroadphase bp;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&disp, &bp, &solver, &cfg};
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btDefaultMotionState>> motions;
  std::vector<std::unique_ptr<btRigidBody>> statics, bodies;
  std::vector<const btCollisionObject*> buildingObjs;
  // Same seed as in LayerWorld, so both sides draw the same velocity changes as long as they draw
  // in the same order.
  Rng impulses{3000};
  int step = 0;

  explicit RawWorld(int n) {
    const Workload& w = Workload::Get();
    world.setGravity(btVector3(0, -9.81f, 0));
    // Bullet set up as the layer sets it up: the bounds of sleeping and static objects are
    // refreshed only when they move (Bullet's default, refreshing all, gives the reference
    // figures of the workload).
    world.setForceUpdateAllAabbs(false);
    // Bullet reads the vertices and indices in place through these pointers. The strides are in
    // bytes: one triangle is three ints, one vertex is one glm::vec3.
    btIndexedMesh im;
    im.m_numTriangles = static_cast<int>(w.groundIdx.size() / 3);
    im.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(w.groundIdx.data());
    im.m_triangleIndexStride = 3 * sizeof(int);
    im.m_numVertices = static_cast<int>(w.groundVerts.size());
    im.m_vertexBase = reinterpret_cast<const unsigned char*>(w.groundVerts.data());
    im.m_vertexStride = sizeof(glm::vec3);
    mesh = std::make_unique<btTriangleIndexVertexArray>();
    mesh->addIndexedMesh(im, PHY_INTEGER);
    // The constructor builds the bounding volume tree at once, so the mesh must already be filled
    // in. The two flags ask for quantized bounds and for building the tree.
    shapes.emplace_back(new btBvhTriangleMeshShape(mesh.get(), true, true));
    AddStatic(shapes.back().get(), btVector3(0, 0, 0));
    for (const Building& b : w.buildings) {
      shapes.emplace_back(new btBoxShape(btVector3(b.hx, b.hy, b.hz)));
      AddStatic(shapes.back().get(), btVector3(b.cx, b.hy, b.cz));
      // Kept so that RawRaycasts can tell a building from the ground, since both are static
      // bodies.
      buildingObjs.push_back(statics.back().get());
    }
    for (int i = 0; i < n; ++i) {
      const BodyDesc& d = w.bodies[static_cast<std::size_t>(i)];
      // The casts give the three branches one common type. Bullet's box takes half extents, and
      // its capsule height is the distance between the cap centres, so the full height is h + 2r.
      btCollisionShape* s =
          d.shape == kBox      ? static_cast<btCollisionShape*>(new btBoxShape(btVector3(d.dims.x, d.dims.y, d.dims.z)))
          : d.shape == kSphere ? static_cast<btCollisionShape*>(new btSphereShape(d.dims.x))
                               : static_cast<btCollisionShape*>(new btCapsuleShape(d.dims.x, d.dims.y));
      shapes.emplace_back(s);
      motions.emplace_back(
          new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), btVector3(d.pos.x, d.pos.y, d.pos.z))));
      btVector3 inertia(0, 0, 0);
      s->calculateLocalInertia(d.mass, inertia);
      btRigidBody::btRigidBodyConstructionInfo ci(d.mass, motions.back().get(), s, inertia);
      bodies.emplace_back(new btRigidBody(ci));
      btRigidBody* rb = bodies.back().get();
      rb->setDamping(0.2f, 0.5f);
      // Keeps resting bodies in the simulation, so the load does not shrink as the pile settles.
      // LayerWorld does the same with SetCanSleep(false).
      rb->setActivationState(DISABLE_DEACTIVATION);
      // Even bodies go in the default group and odd ones in the debris group. Both still collide
      // with everything, but the ray mask leaves debris out, so rays can hit only half of the
      // bodies.
      world.addRigidBody(rb, i % 2 == 0 ? btBroadphaseProxy::DefaultFilter : btBroadphaseProxy::DebrisFilter,
                         btBroadphaseProxy::AllFilter);
    }
  }
  // Members are destroyed in reverse order, so the bodies would be freed before the world that
  // still lists them. Taking them out first keeps the world from touching freed objects.
  ~RawWorld() {
    for (auto& b : bodies) world.removeRigidBody(b.get());
    for (auto& b : statics) world.removeRigidBody(b.get());
  }
  // Mass 0 makes the body static. With no motion state, the body takes its pose from the
  // construction info, so the origin has to be set before the body is created. The mask leaves out
  // the static group, so static objects form no pairs with each other.
  void AddStatic(btCollisionShape* s, const btVector3& at) {
    btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, s);
    ci.m_startWorldTransform.setOrigin(at);
    statics.emplace_back(new btRigidBody(ci));
    world.addRigidBody(statics.back().get(), btBroadphaseProxy::StaticFilter,
                       btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  }
  void Step() {
    // Kicks the bodies on steps 0, 10, 20 and so on, which keeps them moving. The 100 warm-up
    // steps contain ten such kicks.
    if (step % 10 == 0)
      for (std::size_t i = 0; i < bodies.size(); ++i) {
        // Three separate statements fix the draw order x, y, z. As arguments of one constructor
        // call, the draws could run in a different order and no longer match LayerWorld.
        const float dx = impulses.U(-0.5f, 0.5f);
        const float dy = impulses.U(0, 1);
        const float dz = impulses.U(-0.5f, 0.5f);
        // mass * dv with the mass as Bullet holds it (1 / its inverse mass), not the drawn one.
        bodies[i]->applyCentralImpulse(btVector3(dx, dy, dz) * (1.f / bodies[i]->getInvMass()));
      }
    // The return value is the number of fixed steps due for the time passed in. Anything but one
    // would mean this side did a different amount of work from the layer, so the run stops.
    if (world.stepSimulation(kDt, 1, kDt) != 1) {
      std::fprintf(stderr, "raw world: not exactly one internal step\n");
      std::abort();
    }
    ++step;
  }
  // Counts touching or nearly touching pairs. A manifold can hold no points while the bounds of
  // its pair still overlap, hence the separate count in Contacts.
  int Manifolds() const { return disp.getNumManifolds(); }
  int Contacts() const {
    int n = 0;
    for (int i = 0; i < disp.getNumManifolds(); ++i) n += disp.getManifoldByIndexInternal(i)->getNumContacts();
    return n;
  }
  // These counters have the same names as in LayerWorld, so the two runs can be compared to see
  // that they simulated similar scenes. A body below y = -5 counts as fallen.
  void EndCounters(benchmark::State& st) const {
    int fallen = 0;
    double speed = 0;
    for (auto& b : bodies) {
      fallen += b->getWorldTransform().getOrigin().y() < -5.f;
      speed += b->getLinearVelocity().length();
    }
    st.counters["contacts_end"] = Contacts();
    st.counters["fallen_end"] = fallen;
    st.counters["mean_speed_end"] = speed / static_cast<double>(bodies.size());
  }
};

// ---- through the layer ----------------------------------------------------------------------
struct LayerWorld {
  engine::Runtime rt;
  // Bound to the service inside rt, so rt must be declared first.
  engine::PhysicsWorld& physics;
  std::vector<engine::RigidBody*> bodies;
  std::vector<float> masses;
  Rng impulses{3000};
  int step = 0;
  int groundLayer, buildingLayer, debrisLayer;

  explicit LayerWorld(int n) : physics(rt.Service<engine::PhysicsWorld>()) {
    using namespace engine;
    const Workload& w = Workload::Get();
    groundLayer = Layers::Define("Ground");
    buildingLayer = Layers::Define("Buildings");
    debrisLayer = Layers::Define("Debris");
    auto& ground = rt.CreateObject("ground");
    ground.SetLayer(groundLayer);
    ground.AddComponent<MeshCollider>().SetMesh(w.groundVerts, w.groundIdx);
    for (const Building& b : w.buildings) {
      auto& o = rt.CreateObject("building");
      o.SetLayer(buildingLayer);
      o.Node().SetPosition({b.cx, b.hy, b.cz});
      // SetSize takes full edge lengths while the workload stores half extents, hence the factor 2
      // here and for the box bodies.
      o.AddComponent<BoxCollider>().SetSize({2 * b.hx, 2 * b.hy, 2 * b.hz});
    }
    for (int i = 0; i < n; ++i) {
      const BodyDesc& d = w.bodies[static_cast<std::size_t>(i)];
      auto& o = rt.CreateObject("body");
      // Mirrors the raw filter groups: layer 0 stands for the default group and Debris for the
      // debris group.
      o.SetLayer(i % 2 == 0 ? 0 : debrisLayer);
      o.Node().SetPosition(d.pos);
      if (d.shape == kBox)
        o.AddComponent<BoxCollider>().SetSize(2.f * d.dims);
      else if (d.shape == kSphere)
        o.AddComponent<SphereCollider>().SetRadius(d.dims.x);
      else {
        auto& c = o.AddComponent<CapsuleCollider>();
        c.SetRadius(d.dims.x);
        c.SetSegmentLength(d.dims.y);
      }
      auto& rb = o.AddComponent<RigidBody>();
      rb.SetMass(d.mass);
      rb.SetDrag(0.2f);
      rb.SetAngularDrag(0.5f);
      rb.SetCanSleep(false);
      bodies.push_back(&rb);
      masses.push_back(d.mass);
    }
  }
  void Step() {
    if (step % 10 == 0)
      for (std::size_t i = 0; i < bodies.size(); ++i) {
        glm::vec3 dv;
        dv.x = impulses.U(-0.5f, 0.5f);
        dv.y = impulses.U(0, 1);
        dv.z = impulses.U(-0.5f, 0.5f);
        // The mass Bullet keeps is its inverse: the impulse is built from that, as on the raw side.
        bodies[i]->AddForce(dv * (1.f / (1.f / masses[i])), engine::ForceMode::Impulse);
      }
    // Calls the physics service directly instead of running a runtime frame, so the timing covers
    // the physics step and not the other services.
    physics.OnPhysicsStep(kDt);
    ++step;
  }
  void EndCounters(benchmark::State& st) const {
    int fallen = 0;
    double speed = 0;
    for (auto* b : bodies) {
      fallen += b->Node().Position().y < -5.f;
      speed += glm::length(b->Velocity());
    }
    st.counters["contacts_end"] = physics.GetStats().contactPoints;
    st.counters["fallen_end"] = fallen;
    st.counters["mean_speed_end"] = speed / static_cast<double>(bodies.size());
  }
};

// World needs a constructor taking the body count, plus Step and EndCounters. Each run builds a
// fresh world and warms it up for 100 steps, or 2 s of simulated time, before timing starts.
template <class World>
void PhysicsStep(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  World w(n);
  for (int i = 0; i < 100; ++i) w.Step();
  double manifolds = 0;
  for (auto _ : st) {
    w.Step();
    st.PauseTiming();
    // The branch must be chosen at compile time: LayerWorld has no Manifolds() and RawWorld has no
    // physics member, so a plain if would not compile.
    if constexpr (std::is_same_v<World, RawWorld>)
      manifolds += w.Manifolds();
    else
      manifolds += w.physics.GetStats().manifolds;
    st.ResumeTiming();
  }
  st.counters["manifolds_avg"] = manifolds / static_cast<double>(st.iterations());
  w.EndCounters(st);
}

// The query worlds: the 1000-body world after its warm-up, built once.
RawWorld& RawQueryWorld() {
  static RawWorld* w = [] {
    auto* x = new RawWorld(1000);
    for (int i = 0; i < 100; ++i) x->Step();
    return x;
  }();
  return *w;
}
// Hands out the owning pointer itself so that main can destroy the world before static destruction
// begins. It is null until LayerQueryWorld is first called.
std::unique_ptr<LayerWorld>& LayerQueryWorldPtr() {
  static std::unique_ptr<LayerWorld> w;
  return w;
}
LayerWorld& LayerQueryWorld() {
  auto& w = LayerQueryWorldPtr();
  if (!w) {
    w = std::make_unique<LayerWorld>(1000);
    for (int i = 0; i < 100; ++i) w->Step();
  }
  return *w;
}

// The same seed gives the same points on both sides. The second component holds world z. The range
// of ±100 is wider than the ±80 where bodies start.
std::vector<glm::vec2> Points(unsigned seed, int n) {
  Rng r(seed);
  std::vector<glm::vec2> p;
  for (int k = 0; k < n; ++k) {
    float x = r.U(-100, 100), z = r.U(-100, 100);
    p.push_back({x, z});
  }
  return p;
}

void RawRaycasts(benchmark::State& st) {
  RawWorld& w = RawQueryWorld();
  const auto rays = Points(4000, 500);
  int hits = 0, building = 0, dynamic = 0;
  for (auto _ : st) {
    // Reset on each pass, so the counters report a single pass and do not grow with the iteration
    // count.
    hits = building = dynamic = 0;
    for (const glm::vec2& p : rays) {
      btVector3 from(p.x, 100, p.y), to(p.x, -10, p.y);
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      cb.m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
      cb.m_collisionFilterMask = btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter;
      w.world.rayTest(from, to, cb);
      if (cb.hasHit()) {
        ++hits;
        if (std::find(w.buildingObjs.begin(), w.buildingObjs.end(), cb.m_collisionObject) != w.buildingObjs.end())
          ++building;
        if (!cb.m_collisionObject->isStaticObject()) ++dynamic;
      }
    }
    benchmark::DoNotOptimize(hits);
  }
  st.counters["hits"] = hits;
  st.counters["hits_building"] = building;
  st.counters["hits_dynamic"] = dynamic;
}

void LayerRaycasts(benchmark::State& st) {
  LayerWorld& w = LayerQueryWorld();
  const auto rays = Points(4000, 500);
  // The counterpart of the raw static and default mask: ground, buildings and even bodies, without
  // Debris.
  const std::uint32_t mask =
      engine::Layers::Bit(w.groundLayer) | engine::Layers::Bit(w.buildingLayer) | engine::Layers::Bit(0);
  int hits = 0, building = 0, dynamic = 0;
  for (auto _ : st) {
    hits = building = dynamic = 0;
    for (const glm::vec2& p : rays) {
      // Starts at y = 100 and goes down 110, ending at y = -10 like the raw ray.
      auto h = w.physics.Raycast({p.x, 100, p.y}, {0, -1, 0}, 110.f, mask);
      if (h) {
        ++hits;
        building += h->layer == w.buildingLayer;
        // The ground and buildings were given colliders without a RigidBody, so a non-null one
        // means a moving body was hit.
        dynamic += h->rigidBody != nullptr;
      }
    }
    benchmark::DoNotOptimize(hits);
  }
  st.counters["hits"] = hits;
  st.counters["hits_building"] = building;
  st.counters["hits_dynamic"] = dynamic;
}

struct CountContacts : btCollisionWorld::ContactResultCallback {
  // Must be set before contactTest, because addSingleResult uses it to tell which side of a pair
  // is the other object.
  const btCollisionObject* query;
  std::vector<const btCollisionObject*> seen;
  int points = 0;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    // A positive distance is a gap: the shapes are close but do not touch, so it is not counted.
    if (cp.getDistance() > 0) return 0;
    ++points;
    const btCollisionObject* o = a->getCollisionObject() == query ? b->getCollisionObject() : a->getCollisionObject();
    // A pair can report several points. A box touching at three adds 3 to points but only one
    // entry to seen, whose size is the number of overlapping objects.
    if (std::find(seen.begin(), seen.end(), o) == seen.end()) seen.push_back(o);
    return 0;
  }
};

void RawOverlaps(benchmark::State& st) {
  RawWorld& w = RawQueryWorld();
  const auto centres = Points(5000, 200);
  btSphereShape sphere(3);
  int hits = 0, points = 0;
  for (auto _ : st) {
    hits = points = 0;
    for (const glm::vec2& p : centres) {
      btCollisionObject obj;
      obj.setCollisionShape(&sphere);
      obj.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, 1, p.y)));
      CountContacts cb;
      cb.query = &obj;
      // The default group is accepted by the masks of static and moving bodies alike, so this
      // query also finds debris, unlike the rays.
      cb.m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
      cb.m_collisionFilterMask = btBroadphaseProxy::AllFilter;
      w.world.contactTest(&obj, cb);
      hits += static_cast<int>(cb.seen.size());
      points += cb.points;
    }
    benchmark::DoNotOptimize(hits);
  }
  st.counters["hits"] = hits;
  st.counters["contact_points"] = points;
}

void LayerOverlaps(benchmark::State& st) {
  LayerWorld& w = LayerQueryWorld();
  const auto centres = Points(5000, 200);
  int hits = 0;
  for (auto _ : st) {
    hits = 0;
    // The layer returns the overlapping objects as a list and its size is the hit count, so there
    // is no contact_points counter on this side.
    for (const glm::vec2& p : centres) hits += static_cast<int>(w.physics.OverlapSphere({p.x, 1, p.y}, 3.f).size());
    benchmark::DoNotOptimize(hits);
  }
  st.counters["hits"] = hits;
}

}  // namespace

// The iteration count is fixed because the scene changes with each step. Every run then times
// steps 100 to 599, and the end counters describe the same moment.
BENCHMARK_TEMPLATE(PhysicsStep, RawWorld)
    ->Name("physics_step")
    ->Arg(250)
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(PhysicsStep, LayerWorld)
    ->Name("layer/physics_step")
    ->Arg(250)
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(PhysicsStep, RawWorld)
    ->Name("physics_step")
    ->Arg(1000)
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(PhysicsStep, LayerWorld)
    ->Name("layer/physics_step")
    ->Arg(1000)
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond);
// The query benchmarks need no fixed count: their worlds are not stepped after the warm-up, so
// each iteration repeats the same queries.
BENCHMARK(RawRaycasts)->Name("raycasts/500")->Unit(benchmark::kMicrosecond);
BENCHMARK(LayerRaycasts)->Name("layer/raycasts/500")->Unit(benchmark::kMicrosecond);
BENCHMARK(RawOverlaps)->Name("sphere_overlap/200")->Unit(benchmark::kMicrosecond);
BENCHMARK(LayerOverlaps)->Name("layer/sphere_overlap/200")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
  benchmark::Initialize(&argc, argv);
  // Initialize removes the flags it knows from argv, so whatever is left is reported and ends the
  // program with status 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Destroys the layer's world, with its runtime, while the program's other static objects still
  // exist. If a filter skipped the layer queries, the pointer is null and this does nothing.
  LayerQueryWorldPtr().reset();
  return 0;
}
