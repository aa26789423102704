#pragma once
// Object: the base of everything that lives in a scene (scene objects and components).
// Ref<T>: a reference to such a thing that reads empty once its target is destroyed, so
// "is it still there?" is always a safe question.
#include <concepts>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace engine {

struct Lifetime {
  bool alive = true;
};

class Object {
 public:
  Object() : life_(std::make_shared<Lifetime>()) {}
  virtual ~Object() { life_->alive = false; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // False once destroyed (a deferred destruction counts from the moment it is carried out).
  bool IsAlive() const { return life_->alive; }
  const std::shared_ptr<Lifetime>& LifetimeHandle() const { return life_; }

 protected:
  void MarkDestroyed() { life_->alive = false; }

 private:
  std::shared_ptr<Lifetime> life_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  // From a live pointer. Objects (and interfaces implemented by objects) are tracked;
  // anything else is simply held.
  Ref(T* p) : ptr_(p) {
    if (!p) return;
    if constexpr (std::is_base_of_v<Object, T>) {
      life_ = static_cast<const Object*>(p)->LifetimeHandle();
    } else if constexpr (std::is_polymorphic_v<T>) {
      if (auto* o = dynamic_cast<const Object*>(p)) life_ = o->LifetimeHandle();
    }
  }
  Ref(T& r) : Ref(&r) {}
  Ref(T* p, std::shared_ptr<Lifetime> life) : ptr_(p), life_(std::move(life)) {}

  template <class U>
  requires(std::convertible_to<U*, T*> && !std::same_as<U, T>) Ref(const Ref<U>& o)
      : ptr_(o.Raw()), life_(o.LifetimeHandle()) {}

  T* Get() const { return (ptr_ && (!life_ || life_->alive)) ? ptr_ : nullptr; }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }

  void Reset() {
    ptr_ = nullptr;
    life_.reset();
  }

  // The pointer as stored, even when the target is gone. Only for identity comparisons.
  T* Raw() const { return ptr_; }
  const std::shared_ptr<Lifetime>& LifetimeHandle() const { return life_; }

  template <class U>
  Ref<U> As() const {
    if (auto* p = Get()) {
      if (auto* u = dynamic_cast<U*>(p)) return Ref<U>(u, life_);
    }
    return {};
  }

  // Two references are equal when they point at the same live target, or are both empty.
  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<Lifetime> life_;
};

}  // namespace engine
