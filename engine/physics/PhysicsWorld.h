#pragma once
// PhysicsWorld: the runtime's physics service. It steps the world in each fixed step (after
// the components' physics-step calls), keeps bodies and nodes in agreement, and delivers
// trigger and collision contacts afterwards. Queries (ray casts, sphere overlaps) can be made
// at any time and see the world as of the last step plus anything added or moved since.
//
// Layers: every collider is on its object's layer (a body's compound uses the body object's
// layer for the collision matrix; queries test each collider's own layer). Two layers whose
// pair is switched off in the collision matrix neither collide nor trigger each other.
#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"

namespace engine {

class Collider;
class RigidBody;
class Joint;
namespace physics_detail {
struct WorldImpl;
struct Access;
}  // namespace physics_detail

enum class QueryTriggers { Ignore, Collide };

struct RaycastHit {
  glm::vec3 point{0.f};
  glm::vec3 normal{0.f};
  float distance = 0.f;
  Collider* collider = nullptr;    // valid now; keep a Ref<Collider> to hold on to it
  RigidBody* rigidBody = nullptr;  // the collider's body, nullptr for a static collider
  int layer = 0;                   // the collider's object's layer
};

class PhysicsWorld : public RuntimeService {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  // The current runtime's physics world (created on first use).
  static PhysicsWorld& Get();

  void SetGravity(const glm::vec3& g);
  glm::vec3 Gravity() const;

  // Collision matrix: whether colliders on layers a and b meet (symmetric; all pairs do by
  // default). Changes apply to pairs that meet from now on.
  void SetLayersCollide(int a, int b, bool collide);
  bool LayersCollide(int a, int b) const;

  // The nearest hit along the ray within maxDistance on the layers of `mask`.
  // A zero direction, a negative or non-finite distance gives no hit.
  std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                    std::uint32_t mask = Layers::kAll,
                                    QueryTriggers triggers = QueryTriggers::Ignore) const;
  // The first hit of a sphere of `radius` moved from `origin` along the ray within
  // maxDistance on the layers of `mask`: `distance` is how far its centre got before it
  // touched, `point` and `normal` where and how it touched. A collider the sphere already
  // touches at `origin` may not be seen. Bad input (as for Raycast, or a radius that is not
  // positive) gives no hit.
  std::optional<RaycastHit> SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                       float maxDistance, std::uint32_t mask = Layers::kAll,
                                       QueryTriggers triggers = QueryTriggers::Ignore) const;
  // Every collider on the layers of `mask` that a sphere touches, each once.
  std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius, std::uint32_t mask = Layers::kAll,
                                       QueryTriggers triggers = QueryTriggers::Ignore) const;
  // Whether a sphere touches any such collider.
  bool CheckSphere(const glm::vec3& center, float radius, std::uint32_t mask = Layers::kAll,
                   QueryTriggers triggers = QueryTriggers::Ignore) const;

  // One step of the world: node changes in, step, poses out, contacts delivered.
  // The runtime calls this in each fixed step; tests and tools may call it directly.
  void OnPhysicsStep(float fixedDeltaTime) override;
  void OnShutdown() override;

  // Numbers about the world (for tools and benchmarks).
  struct Stats {
    int bodies = 0;
    int colliders = 0;
    int joints = 0;
    int manifolds = 0;          // contact manifolds after the last step (Bullet's count)
    int touchingManifolds = 0;  // those of them with at least one point
    int contactPoints = 0;      // their points
    int pairs = 0;              // collider pairs in contact
  };
  Stats GetStats() const;

 private:
  friend class Collider;
  friend class RigidBody;
  friend class Joint;
  friend class HingeJoint;
  friend struct physics_detail::Access;
  std::unique_ptr<physics_detail::WorldImpl> impl_;
};

}  // namespace engine
