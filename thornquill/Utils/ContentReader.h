#pragma once
// Reading authored content (JSON) with messages a designer can act on: every bad value is
// reported with the file and the path of the field ("world.json: houses[3].size: expected
// 3 numbers"), and nothing half-read is used.
#include <filesystem>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class AnimatorDefinition;
}

namespace Thornquill::Utils {

class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A view of one JSON value with the path that leads to it.
class ContentNode {
 public:
  ContentNode(const nlohmann::json& value, std::string file, std::string path)
      : v_(&value), file_(std::move(file)), path_(std::move(path)) {}

  // Parses a whole file; throws ContentError when it cannot be read or is not JSON.
  static nlohmann::json ParseFile(const std::filesystem::path& file);

  const nlohmann::json& Json() const { return *v_; }
  const std::string& Path() const { return path_; }
  [[noreturn]] void Fail(std::string_view message) const;

  bool Has(std::string_view key) const;
  ContentNode operator[](std::string_view key) const;  // required member
  std::optional<ContentNode> Optional(std::string_view key) const;
  std::vector<ContentNode> Items() const;  // the elements of an array

  float Float() const;
  float Float(float min, float max) const;  // within [min, max]
  int Int() const;
  int Int(int min, int max) const;
  bool Bool() const;
  std::string String() const;
  glm::vec2 Vec2() const;
  glm::vec3 Vec3() const;
  // "#rrggbb", "#rrggbbaa" or [r, g, b(, a)] in 0..1.
  glm::vec4 Color() const;

  // Optional members with a default.
  float Float(std::string_view key, float fallback) const;
  int Int(std::string_view key, int fallback) const;
  bool Bool(std::string_view key, bool fallback) const;
  std::string String(std::string_view key, std::string_view fallback) const;
  glm::vec4 Color(std::string_view key, const glm::vec4& fallback) const;

 private:
  const nlohmann::json* v_;
  std::string file_;
  std::string path_;
};

// Reads an animator definition (content/anim/*.json). A missing or damaged file throws
// ContentError like every other content file: "anim/bot.json: states[2].length: …".
std::shared_ptr<const engine::AnimatorDefinition> LoadAnimatorDefinition(const std::filesystem::path& file);

}  // namespace Thornquill::Utils
