#pragma once
// The graphics quality levels as the settings see them: the level names (which are also
// localisation keys), the current level and applying one. The renderer backs this in a
// window (see RendererQualityLevels.h); a headless run keeps a plain list of names.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"

namespace Thornquill::Menu::Settings {

class IQualityLevels {
 public:
  virtual ~IQualityLevels() = default;
  virtual std::vector<std::string> Names() const = 0;
  virtual int CurrentIndex() const = 0;
  virtual void Apply(int index) = 0;
};

// Levels by name only: what a run without a renderer has.
class NamedQualityLevels : public IQualityLevels {
 public:
  explicit NamedQualityLevels(std::vector<std::string> names = {"Low", "Medium", "High", "Ultra"}, int current = 2)
      : names_(std::move(names)), current_(current) {}
  std::vector<std::string> Names() const override { return names_; }
  int CurrentIndex() const override { return current_; }
  void Apply(int index) override { current_ = index; }

 private:
  std::vector<std::string> names_;
  int current_;
};

// The runtime's quality levels.
class QualityLevels : public engine::RuntimeService {
 public:
  QualityLevels() : backend_(std::make_unique<NamedQualityLevels>()) {}
  static QualityLevels& Get() { return engine::Runtime::Current().Service<QualityLevels>(); }

  void SetBackend(std::unique_ptr<IQualityLevels> backend) {
    if (backend) backend_ = std::move(backend);
  }
  std::vector<std::string> Names() const { return backend_->Names(); }
  int Count() const { return static_cast<int>(backend_->Names().size()); }
  int CurrentIndex() const { return backend_->CurrentIndex(); }
  void Apply(int index) { backend_->Apply(index); }

 private:
  std::unique_ptr<IQualityLevels> backend_;
};

}  // namespace Thornquill::Menu::Settings
