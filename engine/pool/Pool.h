#pragma once
// The object pool: instances of named templates (registered with
// Runtime::RegisterPrefab) that are handed out and taken back instead of being created
// and destroyed each time. Popups, coins, animals and effects come and go through it.
//
//   auto& pool = engine::Pool::Get();
//   SceneObject* popup = pool.Acquire("Popup", position);
//   …
//   pool.Release(*popup);
//
// An acquired object is active, named after its template, and placed at the position and
// rotation (under `parent`, or at the root of the active scene). A released object is
// deactivated and kept for the next Acquire of its template. Releasing an object the pool
// did not make only deactivates it. Pooled objects live in the scene that was active when
// they were made; when that scene goes, so do they, and the pool simply makes new ones.
#include <cstddef>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"

namespace engine {

class Pool : public RuntimeService {
 public:
  Pool() = default;
  // The current runtime's pool.
  static Pool& Get() { return Runtime::Current().Service<Pool>(); }

  // An active instance of the template, reused when one is free. nullptr (and one error in
  // the log per name) when no template has that name.
  SceneObject* Acquire(std::string_view templateName, const glm::vec3& position = {},
                       const glm::quat& rotation = {1, 0, 0, 0}, SceneNode* parent = nullptr);
  // Deactivates the object; keeps it for reuse when the pool made it. Releasing an object
  // twice keeps it once. Null and destroyed objects are ignored.
  void Release(SceneObject& object);
  void Release(SceneObject* object) {
    if (object) Release(*object);
  }
  // Makes inactive instances until `count` are free for the template; returns how many
  // are free afterwards. Their components are created when first acquired, as for any
  // object that starts inactive.
  int Prewarm(std::string_view templateName, int count);

  // Whether the pool made this (live) object, and of which template ("" if not).
  bool Owns(const SceneObject& object) const;
  std::string TemplateOf(const SceneObject& object) const;
  // Live instances waiting in the pool / handed out, for a template.
  int FreeCount(std::string_view templateName) const;
  int InUseCount(std::string_view templateName) const;
  // Forgets every instance; objects in use stay where they are, free ones are destroyed.
  void Clear();

 private:
  struct Instance {
    Ref<SceneObject> object;
    std::string templateName;
    bool free = false;
  };
  struct Bucket {
    std::vector<Ref<SceneObject>> freeList;
  };
  Instance* Lookup(const SceneObject& object);
  const Instance* Lookup(const SceneObject& object) const;
  void PruneIfLarge();

  std::unordered_map<std::string, Bucket> buckets_;
  std::unordered_map<const SceneObject*, Instance> instances_;
  std::unordered_set<std::string> reportedMissing_;
  std::size_t pruneAt_ = 256;
};

}  // namespace engine
