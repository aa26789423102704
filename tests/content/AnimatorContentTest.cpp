// The animator files of content/anim: read like every other content file, so a damaged or
// missing one stops the game with the file and the field instead of aborting it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/anim/AnimatorDefinition.h"
#include "engine/core/Runtime.h"
#include "engine/render/Renderer.h"
#include "tests/support/TempDir.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Utils/ContentReader.h"

using Thornquill::Utils::ContentError;
using Thornquill::Utils::LoadAnimatorDefinition;
using J = nlohmann::json;

namespace {

// Parses the file anew on each call and hands back a separate document, so a case can damage its
// copy without affecting the next case or the shipped file.
J ShippedAnimator(const char* name) {
  return Thornquill::Utils::ContentNode::ParseFile(std::filesystem::path(THORNQUILL_CONTENT_DIR) / "anim" / name);
}

// The message of the ContentError that `load` throws, or a failure.
std::string ContentErrorOf(const std::function<void()>& load) {
  // Only a ContentError yields its message. Another standard exception, or a load that succeeds,
  // records a non-fatal failure and returns an empty string. The caller's search for its expected
  // text then fails too, and the loop goes on to the next case.
  try {
    load();
  } catch (const ContentError& e) {
    return e.what();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "not a content error: " << e.what();
    return {};
  }
  ADD_FAILURE() << "accepted";
  return {};
}

TEST(AnimatorContent, TheShippedMachinesLoad) {
  for (const char* name : {"animal.json", "bot.json"}) {
    const auto def = LoadAnimatorDefinition(std::filesystem::path(THORNQUILL_CONTENT_DIR) / "anim" / name);
    // An assertion that ends the test, because the next line dereferences the pointer.
    ASSERT_NE(def, nullptr) << name;
    EXPECT_FALSE(def->States().empty()) << name;
  }
}

TEST(AnimatorContent, ADamagedOrMissingFileIsAContentErrorNamingTheFileAndField) {
  testing_support::TempDir dir;
  // The expected messages begin with "anim/bot.json", so the damaged file has to lie in a folder
  // of that name.
  std::filesystem::create_directories(dir / "anim");
  const auto file = dir / "anim" / "bot.json";
  // Each case pairs one edit of the shipped bot.json with text the message must contain. The edits
  // go by position, so they count on that file having at least two states, three transitions, a
  // condition on the first transition and one parameter. A non-const nlohmann index past the end
  // of an array grows it with nulls instead of failing, so shortening bot.json could quietly
  // change what a case tests.
  const std::pair<std::function<void(J&)>, const char*> cases[] = {
      {[](J& j) { j["states"][1]["length"] = 0; }, "anim/bot.json: states[1].length: state \""},
      {[](J& j) { j["states"][0]["length"] = "long"; }, "anim/bot.json: states[0].length: must be a number"},
      {[](J& j) { j["transitions"][2]["to"] = "Fly"; },
       "anim/bot.json: transitions[2].to: unknown target state \"Fly\""},
      {[](J& j) { j["transitions"][0]["conditions"][0]["param"] = "Wings"; },
       "anim/bot.json: transitions[0].conditions[0].param: "},
      {[](J& j) { j["parameters"][0]["kind"] = "angle"; }, "anim/bot.json: parameters[0].kind: kind \"angle\""},
      {[](J& j) { j["parameters"][0].erase("name"); }, "anim/bot.json: parameters[0].name: missing"},
      {[](J& j) {
         // 1e20 is a valid JSON number but lies far beyond what even a 64-bit integer holds (about
         // 9.2e18), so an int parameter cannot take it as its default.
         j["parameters"][0] = {{"name", "Rnd"}, {"kind", "int"}, {"default", 1e20}};
       },
       "anim/bot.json: parameters[0].default: "},
      {[](J& j) { j["states"] = "Idle"; }, "anim/bot.json: states: must be a list"},
      {[](J& j) { j = J::array(); }, "anim/bot.json: an animator definition must be a JSON object"},
  };
  for (auto& [mutate, expected] : cases) {
    J doc = ShippedAnimator("bot.json");
    mutate(doc);
    testing_support::WriteText(file, doc.dump());
    const std::string what = ContentErrorOf([&] { LoadAnimatorDefinition(file); });
    EXPECT_NE(what.find(expected), std::string::npos) << what;
    // The message must stay on a single line, whatever the underlying problem was.
    EXPECT_EQ(what.find('\n'), std::string::npos) << "one line: " << what;
  }
  // Text cut off in the middle of an object cannot be made by editing a parsed document, so it is
  // written by hand.
  testing_support::WriteText(file, R"({"states": [{"name": "Idle")");
  EXPECT_NE(ContentErrorOf([&] { LoadAnimatorDefinition(file); }).find("bot.json: not valid JSON"), std::string::npos);
  // Removing the file last turns the same path into the missing-file case.
  std::filesystem::remove(file);
  EXPECT_NE(ContentErrorOf([&] { LoadAnimatorDefinition(file); }).find("bot.json: cannot be opened"),
            std::string::npos);
}

// The game scene as the game builds it, from a copy of the content with one animator
// file damaged or gone: loading it throws the content error the game exits with.
TEST(AnimatorContent, TheGameSceneStopsWithTheContentErrorOfABadAnimatorFile) {
  const std::pair<std::function<void(const std::filesystem::path&)>, const char*> cases[] = {
      {[](const std::filesystem::path& anim) {
         J doc = ShippedAnimator("bot.json");
         doc["transitions"][0]["to"] = "Fly";
         testing_support::WriteText(anim / "bot.json", doc.dump());
       },
       "anim/bot.json: transitions[0].to: unknown target state \"Fly\""},
      {[](const std::filesystem::path& anim) { std::filesystem::remove(anim / "animal.json"); },
       "animal.json: cannot be opened"},
  };
  for (auto& [damage, expected] : cases) {
    SCOPED_TRACE(expected);
    testing_support::TempDir data;
    testing_support::TempDir copy(false);
    // The recursive option brings the anim subfolder along, which the damage step needs. Working
    // on a copy leaves the shipped content untouched.
    std::filesystem::copy(THORNQUILL_CONTENT_DIR, copy.Path(), std::filesystem::copy_options::recursive);
    damage(copy / "anim");
    // Declared after the temporary directories, so it is destroyed before them.
    engine::Runtime rt;
    rt.Service<engine::render::Renderer>();
    Thornquill::Game::RegisterScenes(rt, {copy.Path(), 1});
    // Loaded outside ContentErrorOf, so an error thrown by the boot scene is not mistaken for the
    // one expected from the game scene.
    rt.Scenes().Load("boot");
    const std::string what = ContentErrorOf([&] { rt.Scenes().Load("game"); });
    EXPECT_NE(what.find(expected), std::string::npos) << what;
  }
}

}  // namespace
