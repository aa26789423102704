// Cars on the reference ground mesh, each driving a circle: a physics step on raw Bullet
// (btRaycastVehicle with its default ray caster) and through engine/vehicle (the runtime's
// fixed step: the cars' controls, then the layer's world step), so that "layer/<name>"
// against "<name>" is what the layer costs. One boat on a water volume, through the layer,
// for its own figure.
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "bench/support/ReferenceWorkload.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/locomotion/WaterVolume.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/vehicle/Vehicle.h"

namespace {

// Both worlds advance by this step, so equal iteration counts cover equal simulated time.
constexpr float kDt = 1.f / 50.f;
constexpr float kThrottle = 0.5f;
constexpr float kSteer = 0.5f;
// Car i starts at (-70 + 20 i, 0.7, 0), facing +z.
glm::vec3 Start(int i) { return {-70.f + 20.f * static_cast<float>(i), 0.7f, 0.f}; }

// The mesh is built once and shared by every world. RawWorld hands Bullet pointers into these
// vectors, so they must not change or go away while such a world exists; the static instance in
// Get sees to the lifetime.
struct Ground {
  std::vector<glm::vec3> verts;
  std::vector<int> idx;
  Ground() { bench_support::AppendGroundMesh(verts, idx); }
  static const Ground& Get() {
    static Ground g;
    return g;
  }
};

// ---- raw Bullet -----------------------------------------------------------------------------
struct RawWorld {
  // The world is constructed from the addresses of the four objects declared before it, so they
  // must stay above it.
  btDefaultCollisionConfiguration cfg;
  btCollisionDispatcher disp{&cfg};
  btDbvtBroadphase bp;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&disp, &bp, &solver, &cfg};
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::unique_ptr<btBvhTriangleMeshShape> groundShape;
  std::unique_ptr<btRigidBody> ground;
  // Bullet takes half extents: this is the 1.7 x 0.6 x 3.6 box that LayerWorld gives as a full
  // size. All raw cars share the one shape.
  btBoxShape box{btVector3(0.85f, 0.3f, 1.8f)};
  btDefaultVehicleRaycaster caster{&world};
  // The body points to the shape and motion state, and the vehicle to the body. Members are
  // destroyed in reverse order, so each user goes before what it uses.
  struct RawCar {
    std::unique_ptr<btCompoundShape> shape;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btRaycastVehicle> vehicle;
    // The current steering angle in degrees, kept between steps because Step turns it towards the
    // target at a limited rate.
    float steer = 0.f;
  };
  std::vector<RawCar> cars;
  // Attached to no object; it only supplies the default numbers, so a changed default in
  // engine::Car reaches both sides of the comparison.
  engine::Car settings;  // the same tuning as the layer's cars

  explicit RawWorld(int n) {
    const Ground& g = Ground::Get();
    world.setGravity(btVector3(0, -9.81f, 0));
    // Bullet then refreshes the bounds of active objects only, so the motionless ground costs
    // nothing there in each step.
    world.setForceUpdateAllAabbs(false);
    btIndexedMesh im;
    im.m_numTriangles = static_cast<int>(g.idx.size() / 3);
    // Bullet keeps these pointers and strides and reads the arrays in place: 3200 triangles over
    // 1681 vertices.
    im.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(g.idx.data());
    im.m_triangleIndexStride = 3 * sizeof(int);
    im.m_numVertices = static_cast<int>(g.verts.size());
    im.m_vertexBase = reinterpret_cast<const unsigned char*>(g.verts.data());
    im.m_vertexStride = sizeof(glm::vec3);
    mesh = std::make_unique<btTriangleIndexVertexArray>();
    mesh->addIndexedMesh(im, PHY_INTEGER);
    // The two flags ask for quantized bounds and for the tree to be built now, so this cost falls
    // in the set-up and not in the timed steps.
    groundShape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true, true);
    // A static rigid body: Bullet's default ray caster sees only rigid bodies.
    ground = std::make_unique<btRigidBody>(0.f, nullptr, groundShape.get());
    // The ground is in the static group and collides with everything but that group, as Bullet
    // does by default for static bodies.
    world.addRigidBody(ground.get(), btBroadphaseProxy::StaticFilter,
                       btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    const engine::Car& s = settings;
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = s.suspensionStiffness;
    tuning.m_suspensionCompression = s.dampingCompression;
    tuning.m_suspensionDamping = s.dampingRelaxation;
    tuning.m_frictionSlip = s.frictionSlip;
    // Bullet wants this limit in centimetres: a rest length of 0.3 m would give 30, letting a
    // wheel travel the whole length of its spring.
    tuning.m_maxSuspensionTravelCm = s.suspensionRestLength * 100.f;
    cars.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      RawCar& c = cars[static_cast<std::size_t>(i)];
      c.shape = std::make_unique<btCompoundShape>();
      // A Bullet body's origin is its centre of mass. Raising the box by its half height of 0.3
      // puts that point at the level of the box's underside, which makes the car harder to tip
      // over. LayerWorld offsets its collider by the same amount.
      c.shape->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.3f, 0)), &box);
      btVector3 inertia;
      c.shape->calculateLocalInertia(s.mass, inertia);
      const glm::vec3 at = Start(i);
      c.motion =
          std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z)));
      c.body = std::make_unique<btRigidBody>(s.mass, c.motion.get(), c.shape.get(), inertia);
      c.body->setFriction(0.5f);
      c.body->setDamping(0.f, 0.05f);
      // A body that fell asleep would drop out of the simulation and make the timed steps look
      // cheaper.
      c.body->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(c.body.get());
      c.vehicle = std::make_unique<btRaycastVehicle>(tuning, c.body.get(), &caster);
      // The indices name the axes: x to the side, y up, z forward, matching the +z heading of
      // Start.
      c.vehicle->setCoordinateSystem(0, 1, 2);
      // The front pair comes first. The front-wheel flag (w < 2) below and the steering loop in
      // Step both rely on this order.
      const float corners[4][2] = {{-s.halfTrack, s.frontAxle},
                                   {s.halfTrack, s.frontAxle},
                                   {-s.halfTrack, s.rearAxle},
                                   {s.halfTrack, s.rearAxle}};
      for (int w = 0; w < 4; ++w) {
        btWheelInfo& wi =
            c.vehicle->addWheel(btVector3(corners[w][0], s.connectionHeight, corners[w][1]), btVector3(0, -1, 0),
                                btVector3(-1, 0, 0), s.suspensionRestLength, s.wheelRadius, tuning, w < 2);
        wi.m_rollInfluence = s.rollInfluence;
      }
      // As an action, the vehicle is updated by the world within stepSimulation, so Step needs no
      // call of its own for it.
      world.addAction(c.vehicle.get());
    }
  }
  void Step() {
    const engine::Car& s = settings;
    for (RawCar& c : cars) {
      // The angle moves by at most one step's worth and stops exactly on the target: with a target
      // of 15 degrees and 2 degrees a step it goes 2, 4 ... 14, 15.
      const float target = kSteer * s.maxSteerDegrees, step = s.steerDegreesPerSecond * kDt;
      c.steer += std::clamp(target - c.steer, -step, step);
      // The settings are in degrees and Bullet takes radians. Only wheels 0 and 1, the front pair,
      // steer.
      for (int w = 0; w < 2; ++w) c.vehicle->setSteeringValue(c.steer * SIMD_PI / 180.f, w);
      for (int w = 0; w < 4; ++w) {
        // The engine force is shared equally among the four wheels, so the total is half of the
        // maximum at this throttle.
        c.vehicle->applyEngineForce(kThrottle * s.maxEngineForce / 4.f, w);
        c.vehicle->setBrake(0.f, w);
      }
    }
    // A time step equal to the fixed step, with one substep allowed, makes each call a single
    // physics step without interpolation.
    world.stepSimulation(kDt, 1, kDt);
  }
  void EndCounters(benchmark::State& st) const {
    double speed = 0;
    int contacts = 0;
    for (const RawCar& c : cars) {
      speed += c.body->getLinearVelocity().length();
      // The contact flag adds 0 or 1, so eight cars with every wheel down give 32. These counters
      // let a reader check that both worlds ended in a similar state.
      for (int w = 0; w < 4; ++w) contacts += c.vehicle->getWheelInfo(w).m_raycastInfo.m_isInContact;
    }
    st.counters["mean_speed_end"] = speed / static_cast<double>(cars.size());
    st.counters["wheels_on_ground_end"] = contacts;
  }
};

// ---- through the layer ------------------------------------------------------------------------
struct LayerWorld {
  // Declared before the runtime, so it exists before the runtime starts and until after it is
  // destroyed.
  engine::LogCapture quiet;
  engine::Runtime rt;
  std::vector<engine::Car*> cars;
  explicit LayerWorld(int n) {
    // Makes one frame of the runtime last one 20 ms step, the counterpart of a single
    // RawWorld::Step.
    rt.SetFixedFrameTime(kDt);
    const Ground& g = Ground::Get();
    rt.CreateObject("ground").AddComponent<engine::MeshCollider>().SetMesh(g.verts, g.idx);
    for (int i = 0; i < n; ++i) {
      auto& o = rt.CreateObject("car");
      o.Node().SetPosition(Start(i));
      auto& rb = o.AddComponent<engine::RigidBody>();
      rb.SetFriction(0.5f);
      auto& box = o.AddComponent<engine::BoxCollider>();
      box.SetSize({1.7f, 0.6f, 3.6f});
      box.SetCenter({0.f, 0.3f, 0.f});
      auto& car = o.AddComponent<engine::Car>();
      // Called once the rigid body and the collider are on the object.
      car.InitVehicle();
      // Set once, as Step only advances the runtime; the raw cars get their controls anew in every
      // step.
      car.SetInput({kThrottle, 0.f, kSteer});
      cars.push_back(&car);
    }
  }
  // One fixed step of the runtime: the cars' controls, then the world.
  void Step() { rt.StepFrames(1); }
  void EndCounters(benchmark::State& st) const {
    double speed = 0;
    int contacts = 0;
    for (engine::Car* c : cars) {
      speed += glm::length(c->Body()->Velocity());
      for (int w = 0; w < 4; ++w) contacts += c->WheelOnGround(w);
    }
    st.counters["mean_speed_end"] = speed / static_cast<double>(cars.size());
    st.counters["wheels_on_ground_end"] = contacts;
  }
};

// Runs either world. World needs a constructor taking the number of cars, Step for one step of
// kDt, and EndCounters for the closing figures, so both are timed by the same loop.
template <class World>
void VehicleStep(benchmark::State& st) {
  World w(static_cast<int>(st.range(0)));
  // Two simulated seconds (100 x 0.02 s) pass untimed, so the drop from the starting height and
  // the first turn of the wheels stay out of the figures.
  for (int i = 0; i < 100; ++i) w.Step();
  for (auto _ : st) w.Step();
  w.EndCounters(st);
}

// The boat on a water volume, driving a circle.
void LayerBoatStep(benchmark::State& st) {
  engine::LogCapture quiet;
  engine::Runtime rt;
  rt.SetFixedFrameTime(kDt);
  auto& water = rt.CreateObject("water");
  water.Node().SetPosition({0.f, -1.5f, 0.f});
  water.AddComponent<engine::WaterVolume>().SetSize({200.f, 3.f, 200.f});
  auto& o = rt.CreateObject("boat");
  o.AddComponent<engine::RigidBody>();
  o.AddComponent<engine::BoxCollider>().SetSize({1.4f, 0.6f, 2.8f});
  auto& boat = o.AddComponent<engine::Boat>();
  boat.InitVehicle();
  boat.SetInput({kThrottle, 0.f, kSteer});
  // The same two seconds of untimed running as for the cars, here for the boat to settle in the
  // water.
  for (int i = 0; i < 100; ++i) rt.StepFrames(1);
  for (auto _ : st) rt.StepFrames(1);
  st.counters["points_in_water_end"] = boat.PointsInWater();
  st.counters["speed_end"] = glm::length(boat.Body()->Velocity());
}

}  // namespace

// A fixed count makes every run cover the same stretch, 2100 steps or 42 simulated seconds with
// the warm-up. Were the library to choose it, the faster world would drive further and the end
// counters couldn't be compared.
BENCHMARK_TEMPLATE(VehicleStep, RawWorld)->Name("vehicle_step")->Arg(1)->Arg(8)->Iterations(2000);
BENCHMARK_TEMPLATE(VehicleStep, LayerWorld)->Name("layer/vehicle_step")->Arg(1)->Arg(8)->Iterations(2000);
BENCHMARK(LayerBoatStep)->Name("layer/boat_step")->Iterations(2000);
BENCHMARK_MAIN();
