/*
 * Turns parsed JSON into checked values, and any bad value into a ContentError. ParseFile gives
 * the document, and each ContentNode points at one value in it and carries the file name and field
 * path for messages. Stepping to a member or list item makes a new node with a longer path, so
 * every failure goes through Fail with its exact place. The nodes do not own the JSON, so the
 * document must outlive them. LoadAnimatorDefinition reports its file's errors as the same
 * exception type.
 */
#include "thornquill/Utils/ContentReader.h"

#include <cmath>
#include <fstream>

#include "engine/anim/AnimatorDefinition.h"

namespace Thornquill::Utils {

nlohmann::json ContentNode::ParseFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ContentError(file.string() + ": cannot be opened");
  try {
    return nlohmann::json::parse(in);
  } catch (const nlohmann::json::parse_error& e) {
    // Only syntax errors are translated here, so callers can catch one type for both an unreadable
    // and a malformed file.
    throw ContentError(file.string() + ": not valid JSON (" + e.what() + ")");
  }
}

// The root has an empty path and is shown as "(top)". This never returns, so the readers can use
// the value straight after their checks.
void ContentNode::Fail(std::string_view message) const {
  throw ContentError(file_ + ": " + (path_.empty() ? std::string("(top)") : path_) + ": " + std::string(message));
}

// False for a value that is not an object, so the readers with a fallback return it there instead
// of failing.
bool ContentNode::Has(std::string_view key) const { return v_->is_object() && v_->contains(key); }

ContentNode ContentNode::operator[](std::string_view key) const {
  if (!v_->is_object()) Fail("expected an object");
  auto it = v_->find(key);
  const std::string sub = path_.empty() ? std::string(key) : path_ + "." + std::string(key);
  // The error is raised from a temporary node with the longer path, so it names the absent field
  // and not its parent: key "size" in "houses[3]" gives "houses[3].size: missing".
  if (it == v_->end()) ContentNode(*v_, file_, sub).Fail("missing");
  return ContentNode(*it, file_, sub);
}

// Only an absent key gives nullopt. A member that is present but null still yields a node, and
// reading it as a number or text then fails.
std::optional<ContentNode> ContentNode::Optional(std::string_view key) const {
  if (!Has(key)) return std::nullopt;
  return (*this)[key];
}

std::vector<ContentNode> ContentNode::Items() const {
  if (!v_->is_array()) Fail("expected a list");
  std::vector<ContentNode> out;
  out.reserve(v_->size());
  // The index goes into the path without a dot: element 3 of "houses" becomes "houses[3]", and a
  // member below it "houses[3].size".
  for (std::size_t i = 0; i < v_->size(); ++i) out.emplace_back((*v_)[i], file_, path_ + "[" + std::to_string(i) + "]");
  return out;
}

float ContentNode::Float() const {
  if (!v_->is_number()) Fail("expected a number");
  const double d = v_->get<double>();
  // The limit is tested on the double, before narrowing to float.
  if (!std::isfinite(d) || std::abs(d) > 1e9) Fail("number out of range");
  return static_cast<float>(d);
}

float ContentNode::Float(float min, float max) const {
  const float f = Float();
  if (f < min || f > max) Fail("expected a number from " + std::to_string(min) + " to " + std::to_string(max));
  return f;
}

int ContentNode::Int() const {
  // The test is on the JSON number type, so 3.0 is refused although its value is whole.
  if (!v_->is_number_integer()) Fail("expected a whole number");
  const auto n = v_->get<long long>();
  // Read as 64 bits first so that the range is tested before narrowing: 3000000000 is reported
  // instead of wrapping to a negative int.
  if (n < INT32_MIN || n > INT32_MAX) Fail("whole number out of range");
  return static_cast<int>(n);
}

int ContentNode::Int(int min, int max) const {
  const int n = Int();
  if (n < min || n > max) Fail("expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
  return n;
}

bool ContentNode::Bool() const {
  if (!v_->is_boolean()) Fail("expected true or false");
  return v_->get<bool>();
}

std::string ContentNode::String() const {
  if (!v_->is_string()) Fail("expected a text");
  return v_->get<std::string>();
}

glm::vec2 ContentNode::Vec2() const {
  // The exact count is checked first because the elements are then indexed directly. A bad element
  // reports its own path, such as "pos[1]".
  if (!v_->is_array() || v_->size() != 2) Fail("expected 2 numbers");
  auto items = Items();
  return {items[0].Float(), items[1].Float()};
}

glm::vec3 ContentNode::Vec3() const {
  if (!v_->is_array() || v_->size() != 3) Fail("expected 3 numbers");
  auto items = Items();
  return {items[0].Float(), items[1].Float(), items[2].Float()};
}

glm::vec4 ContentNode::Color() const {
  if (v_->is_string()) {
    const std::string s = v_->get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') Fail("expected a colour like \"#a0c040\"");
    // Reads the two hex digits at `at` as one channel. In "#a0c040", hex(1) gives 10 * 16 + 0 =
    // 160, and 160 / 255 is about 0.63. The length check above keeps every index inside the text.
    auto hex = [&](std::size_t at) {
      int v = 0;
      for (std::size_t i = at; i < at + 2; ++i) {
        const char c = s[i];
        v *= 16;
        if (c >= '0' && c <= '9')
          v += c - '0';
        else if (c >= 'a' && c <= 'f')
          v += c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
          v += c - 'A' + 10;
        else
          Fail("expected a colour like \"#a0c040\"");
      }
      return static_cast<float>(v) / 255.f;
    };
    // Nine characters mean a fourth pair for alpha; with seven the colour is opaque.
    return {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.f};
  }
  if (v_->is_array() && (v_->size() == 3 || v_->size() == 4)) {
    auto items = Items();
    // List channels must already lie in 0..1; a value such as 160 is rejected, not rescaled.
    return {items[0].Float(0, 1), items[1].Float(0, 1), items[2].Float(0, 1),
            items.size() == 4 ? items[3].Float(0, 1) : 1.f};
  }
  Fail("expected a colour like \"#a0c040\" or [r, g, b]");
}

// The fallback covers only an absent key. A member of the wrong type still throws, so a typing
// mistake does not silently become the default; the other keyed readers below work alike.
float ContentNode::Float(std::string_view key, float fallback) const {
  return Has(key) ? (*this)[key].Float() : fallback;
}
int ContentNode::Int(std::string_view key, int fallback) const { return Has(key) ? (*this)[key].Int() : fallback; }
bool ContentNode::Bool(std::string_view key, bool fallback) const { return Has(key) ? (*this)[key].Bool() : fallback; }
std::string ContentNode::String(std::string_view key, std::string_view fallback) const {
  return Has(key) ? (*this)[key].String() : std::string(fallback);
}
glm::vec4 ContentNode::Color(std::string_view key, const glm::vec4& fallback) const {
  return Has(key) ? (*this)[key].Color() : fallback;
}

std::shared_ptr<const engine::AnimatorDefinition> LoadAnimatorDefinition(const std::filesystem::path& file) {
  // Outside the try block because ParseFile already throws ContentError, with the full path of the
  // file.
  const nlohmann::json doc = ContentNode::ParseFile(file);
  // Named with its folder, as the designers know it: "anim/animal.json".
  const std::string name = (file.parent_path().filename() / file.filename()).generic_string();
  try {
    return engine::AnimatorDefinition::FromJson(doc, name);
  } catch (const engine::AnimatorFileError& e) {
    throw ContentError(e.what());
  }
}

}  // namespace Thornquill::Utils
