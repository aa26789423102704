/*
 * Hands out instances of named templates and takes them back for reuse. An object's record in
 * instances_, keyed by its address, says whether it is free; the free lists in buckets_ only
 * suggest candidates, which are checked against that record. Both hold Refs that can go empty when
 * a scene takes its objects with it, so entries are tested on use and dead ones dropped along the
 * way.
 */
#include "engine/pool/Pool.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {
bool InTree(const SceneObject& o, const SceneObject& root) {
  for (const SceneObject* p = &o; p; p = p->Parent())
    if (p == &root) return true;
  return false;
}
}  // namespace

// The returned pointer stays good until that record is erased: an unordered_map does not move its
// elements when it grows.
Pool::Instance* Pool::Lookup(const SceneObject& object) {
  auto it = instances_.find(&object);
  if (it == instances_.end()) return nullptr;
  if (it->second.object.Get() != &object) {
    // The pool's object died and another one now lives at its address.
    instances_.erase(it);
    return nullptr;
  }
  return &it->second;
}

// A stale record counts as not found here too, but stays in the map because a const method cannot
// erase it.
const Pool::Instance* Pool::Lookup(const SceneObject& object) const {
  auto it = instances_.find(&object);
  if (it == instances_.end() || it->second.object.Get() != &object) return nullptr;
  return &it->second;
}

// Keeps dead records from piling up without sweeping on each call. With 300 live records after a
// sweep the next one comes at 600; with 100 it comes at 256.
void Pool::PruneIfLarge() {
  if (instances_.size() < pruneAt_) return;
  std::erase_if(instances_, [](const auto& kv) { return !kv.second.object; });
  for (auto& [name, bucket] : buckets_) std::erase_if(bucket.freeList, [](const auto& r) { return !r; });
  pruneAt_ = std::max<std::size_t>(256, instances_.size() * 2);
}

SceneObject* Pool::Acquire(std::string_view templateName, const glm::vec3& position, const glm::quat& rotation,
                           SceneNode* parent) {
  Runtime& rt = Runtime::Current();
  if (!rt.HasPrefab(templateName)) {
    // insert reports true only for a new name, so Acquire and Prewarm together log a missing
    // template once.
    if (reportedMissing_.insert(std::string(templateName)).second)
      Log::Error("Object pool: no template named '{}' (nothing acquired)", templateName);
    return nullptr;
  }
  PruneIfLarge();
  auto bit = buckets_.find(std::string(templateName));
  if (bit != buckets_.end()) {
    auto& list = bit->second.freeList;
    // Takes the most recently released object first; dead entries and those no longer marked free
    // are discarded on the way.
    while (!list.empty()) {
      SceneObject* o = list.back().Get();
      list.pop_back();
      if (!o || o->IsBeingDestroyed()) continue;
      Instance* inst = Lookup(*o);
      if (!inst || !inst->free) continue;
      inst->free = false;
      // Name, parent and placement are restored before activation, so code that runs on activation
      // sees the object where it belongs.
      o->SetName(inst->templateName);
      o->Node().SetParent(parent, false);
      o->Node().SetPositionAndRotation(position, rotation);
      o->SetActive(true);
      return o;
    }
  }
  SceneObject* o = rt.Instantiate(templateName, position, rotation, parent);
  if (!o) return nullptr;
  // Assignment also overwrites a record left by a dead object that had the same address.
  instances_[o] = Instance{Ref<SceneObject>(o), std::string(templateName), false};
  return o;
}

void Pool::Release(SceneObject& object) {
  if (!object.IsAlive() || object.IsBeingDestroyed()) return;
  if (Instance* inst = Lookup(object)) {
    if (inst->free) {
      Log::Warning("Object pool: '{}' was released twice; it is kept once", object.Name());
      object.SetActive(false);
      return;
    }
    // The flag is what stops a second release from listing the object twice.
    inst->free = true;
    buckets_[inst->templateName].freeList.emplace_back(&object);
  }
  object.SetActive(false);
}

int Pool::Prewarm(std::string_view templateName, int count) {
  Runtime& rt = Runtime::Current();
  if (!rt.HasPrefab(templateName)) {
    if (reportedMissing_.insert(std::string(templateName)).second)
      Log::Error("Object pool: no template named '{}' (nothing prewarmed)", templateName);
    return 0;
  }
  PruneIfLarge();
  const std::string name(templateName);
  while (FreeCount(name) < count) {
    SceneObject* o = nullptr;
    {
      // The instance is made inactive before any of its components run: they are created
      // on its first acquisition.
      Runtime::DeferScope scope(rt, /*flushOnClose=*/false);
      o = rt.Instantiate(name);
      if (o) o->SetActive(false);
      auto waiting = scope.Take();
      std::vector<Ref<SceneComponent>> elsewhere;  // a template may also make other objects
      for (auto& c : waiting)
        if (c && (!o || !InTree(c->Owner(), *o))) elsewhere.push_back(c);
      rt.RunDeferred(elsewhere);
    }
    // Without this the loop would never end, since the free count could not rise.
    if (!o) break;
    instances_[o] = Instance{Ref<SceneObject>(o), name, true};
    buckets_[name].freeList.emplace_back(o);
  }
  return FreeCount(name);
}

bool Pool::Owns(const SceneObject& object) const { return Lookup(object) != nullptr; }

std::string Pool::TemplateOf(const SceneObject& object) const {
  const Instance* inst = Lookup(object);
  return inst ? inst->templateName : std::string();
}

int Pool::FreeCount(std::string_view templateName) const {
  auto it = buckets_.find(std::string(templateName));
  if (it == buckets_.end()) return 0;
  int n = 0;
  for (auto& r : it->second.freeList)
    if (SceneObject* o = r.Get(); o && !o->IsBeingDestroyed()) {
      const Instance* inst = Lookup(*o);
      n += inst && inst->free;
    }
  return n;
}

int Pool::InUseCount(std::string_view templateName) const {
  int n = 0;
  for (auto& [ptr, inst] : instances_)
    if (!inst.free && inst.templateName == templateName)
      if (SceneObject* o = inst.object.Get(); o && !o->IsBeingDestroyed()) ++n;
  return n;
}

// Objects in use lose their record, so releasing one later only deactivates it.
void Pool::Clear() {
  for (auto& [name, bucket] : buckets_)
    for (auto& r : bucket.freeList)
      if (SceneObject* o = r.Get()) Destroy(*o);
  buckets_.clear();
  instances_.clear();
}

}  // namespace engine
