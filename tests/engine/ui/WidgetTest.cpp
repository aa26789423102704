// Images, input fields and sliders.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"

using namespace engine::ui;
using ui_test::Place;

namespace {

class WidgetTest : public ui_test::UiTest {};

// x0, y0, x1, y1 of a quad outline.
glm::vec4 Bounds(const std::vector<glm::vec2>& pts) {
  glm::vec4 b{1e9f, 1e9f, -1e9f, -1e9f};
  for (auto p : pts) b = {std::min(b.x, p.x), std::min(b.y, p.y), std::max(b.z, p.x), std::max(b.w, p.y)};
  return b;
}

TEST_F(WidgetTest, AFilledImageShowsItsFillAmountFromItsOrigin) {
  auto& img = Widget("bar", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 20}}).AddComponent<Image>();
  img.SetType(Image::Type::Filled);
  struct Case {
    Image::FillMethod method;
    Image::FillOrigin origin;
    float amount;
    glm::vec4 bounds;
  };
  const Case cases[] = {
      {Image::FillMethod::Horizontal, Image::FillOrigin::Left, 0.25f, {0, 0, 50, 20}},
      {Image::FillMethod::Horizontal, Image::FillOrigin::Right, 0.25f, {150, 0, 200, 20}},
      {Image::FillMethod::Vertical, Image::FillOrigin::Bottom, 0.5f, {0, 10, 200, 20}},
      {Image::FillMethod::Vertical, Image::FillOrigin::Top, 0.5f, {0, 0, 200, 10}},
      {Image::FillMethod::Horizontal, Image::FillOrigin::Left, 1.f, {0, 0, 200, 20}},
  };
  for (const Case& c : cases) {
    img.SetFillMethod(c.method);
    img.SetFillOrigin(c.origin);
    img.SetFillAmount(c.amount);
    const glm::vec4 b = Bounds(img.FilledOutline());
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(b[i], c.bounds[i], 1e-3f) << "amount " << c.amount << " corner " << i;
  }
  img.SetFillAmount(0.f);
  EXPECT_TRUE(img.FilledOutline().empty());
  // Out-of-range amounts (a health fraction over 1, a NaN from 0/0) are kept in range.
  img.SetFillAmount(1.7f);
  EXPECT_FLOAT_EQ(img.FillAmount(), 1.f);
  img.SetFillAmount(-0.2f);
  EXPECT_FLOAT_EQ(img.FillAmount(), 0.f);
  img.SetFillAmount(0.f / 0.f);
  EXPECT_FLOAT_EQ(img.FillAmount(), 0.f);
  // A simple image ignores the amount.
  img.SetType(Image::Type::Simple);
  EXPECT_EQ(Bounds(img.FilledOutline()), glm::vec4(0, 0, 200, 20));
}

TEST_F(WidgetTest, ARadialFillSweepsClockwiseFromTheTop) {
  auto& img = Widget("gauge", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100}}).AddComponent<Image>();
  img.SetType(Image::Type::Filled);
  img.SetFillMethod(Image::FillMethod::Radial360);
  img.SetFillAmount(0.5f);
  const auto pts = img.FilledOutline();
  ASSERT_GE(pts.size(), 4u);
  EXPECT_EQ(pts.front(), glm::vec2(50.f, 50.f));  // the centre
  EXPECT_NEAR(pts[1].x, 50.f, 1e-3f);
  EXPECT_NEAR(pts[1].y, 0.f, 1e-3f);  // starts straight up
  EXPECT_NEAR(pts.back().x, 50.f, 1e-3f);
  EXPECT_NEAR(pts.back().y, 100.f, 1e-3f);  // half a turn: straight down
  for (std::size_t i = 1; i < pts.size(); ++i) EXPECT_GE(pts[i].x, 50.f - 1e-3f) << "only the right half";
}

TEST_F(WidgetTest, KeepingTheAspectCentresThePictureInItsRectangle) {
  auto& img = Widget("icon", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 100}}).AddComponent<Image>();
  img.SetSprite({"coin", 7, {0, 0, 1, 1}, {64, 64}});
  EXPECT_EQ(img.PictureArea(), glm::vec4(0, 0, 200, 100));
  img.SetPreserveAspect(true);
  EXPECT_EQ(img.PictureArea(), glm::vec4(50, 0, 100, 100));
}

TEST_F(WidgetTest, AnInputFieldTakesTypedTextUpToItsLimitInCharacters) {
  auto& o = Widget("name");
  auto& field = o.AddComponent<InputField>();
  auto& shown = Widget(o, "text").AddComponent<Text>();
  field.textComponent = engine::Ref<Text>(&shown);
  auto& hint = Widget(o, "placeholder").AddComponent<Text>();
  field.placeholder = engine::Ref<Text>(&hint);
  field.SetCharacterLimit(25);
  std::vector<std::string> changes, ends;
  field.ValueChanged().AddListener([&](const std::string& s) { changes.push_back(s); });
  field.EndEdit().AddListener([&](const std::string& s) { ends.push_back(s); });

  ui.Tap({400.f, 300.f});
  ASSERT_TRUE(field.IsFocused());
  EXPECT_EQ(ui.Focused(), &field);
  ui.TypeText("Bramble");
  EXPECT_FALSE(hint.Enabled()) << "the placeholder goes once there is text";
  EXPECT_EQ(field.Type(std::string(30, 'x')), 18);
  EXPECT_EQ(InputField::CountCharacters(field.GetText()), 25);
  EXPECT_EQ(field.Type("y"), 0) << "full";
  EXPECT_EQ(shown.GetText(), field.GetText());

  // Characters, not bytes: "é" is one.
  field.SetTextWithoutNotify("");
  field.SetCharacterLimit(3);
  EXPECT_EQ(field.Type("éé\xff\x01\n"), 2) << "invalid bytes and control characters are dropped";
  EXPECT_EQ(field.GetText(), "éé");
  EXPECT_EQ(field.Type("ab"), 1);
  field.Backspace();
  field.Backspace();
  EXPECT_EQ(field.GetText(), "é") << "backspace removes a whole character";
  field.Backspace();
  EXPECT_TRUE(hint.Enabled()) << "an empty field shows its placeholder again";
  EXPECT_EQ(field.Type("é"), 1);

  ui.Submit();
  EXPECT_FALSE(field.IsFocused());
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0], "é");
  EXPECT_EQ(changes.front(), "Bramble");
  ui.TypeText("ignored");  // nothing focused
  EXPECT_EQ(field.GetText(), "é");

  // Text set by code is kept whole, beyond the limit.
  field.SetText("Thistledown");
  EXPECT_EQ(field.GetText(), "Thistledown");
  EXPECT_EQ(changes.back(), "Thistledown");
}

TEST_F(WidgetTest, PressingElsewhereEndsTheEditAndTheCaretBlinksAtItsRate) {
  auto& field = Widget("name").AddComponent<InputField>();
  int ends = 0;
  field.EndEdit().AddListener([&](const std::string&) { ++ends; });
  field.SetCaretBlinkRate(0.5f);  // one blink every two seconds
  EXPECT_FALSE(field.CaretVisible());
  field.Focus();
  rt.StepFrames(30);  // sample in the middle of each second
  std::vector<bool> seen;
  for (int second = 0; second < 4; ++second) {
    seen.push_back(field.CaretVisible());
    rt.StepFrames(60);
  }
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
  ui.Tap({10.f, 10.f});
  EXPECT_FALSE(field.IsFocused());
  EXPECT_EQ(ends, 1);
  // A field that is not interactable cannot be focused.
  field.SetInteractable(false);
  ui.Tap({400.f, 300.f});
  EXPECT_FALSE(field.IsFocused());
}

// SDL's text input and the editing keys, as the window's event loop hands them to the input
// service, reach the focused field on the next frame.
TEST_F(WidgetTest, TextAndEditingKeysFromTheWindowGoToTheFocusedField) {
  auto& field = Widget("name").AddComponent<InputField>();
  field.SetCharacterLimit(25);
  std::string ended;
  field.EndEdit().AddListener([&](const std::string& s) { ended = s; });
  auto text = [](const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::memcpy(e.text.text, utf8, std::min(std::strlen(utf8), sizeof(e.text.text) - 1));
    return e;
  };
  auto key = [](SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
  };
  EXPECT_TRUE(input.HandleSdlEvent(text("Fern")));
  rt.StepFrames(1);
  EXPECT_EQ(field.GetText(), "") << "no field had the focus";

  field.Focus();
  // 25 characters in 46 bytes: Cyrillic letters and an accent (an SDL text event carries
  // at most 31 bytes; longer text comes in several).
  input.HandleSdlEvent(text("Лиса Zoë"));
  input.HandleSdlEvent(text("Лисичка-"));
  input.HandleSdlEvent(text("сестричка"));
  rt.StepFrames(1);
  EXPECT_EQ(field.GetText(), "Лиса ZoëЛисичка-сестричка");
  // The 26th character is refused.
  input.HandleSdlEvent(text("ж"));
  rt.StepFrames(1);
  EXPECT_EQ(field.GetText(), "Лиса ZoëЛисичка-сестричка");
  // Backspace (and its key repeats) removes whole characters, never half of one.
  input.HandleSdlEvent(key(SDLK_BACKSPACE));
  input.HandleSdlEvent(key(SDLK_BACKSPACE, 1));
  rt.StepFrames(1);
  EXPECT_EQ(field.GetText(), "Лиса ZoëЛисичка-сестрич");
  input.HandleSdlEvent(text("ок"));
  rt.StepFrames(1);
  EXPECT_EQ(field.GetText(), "Лиса ZoëЛисичка-сестричок");
  // Enter ends the edit.
  input.HandleSdlEvent(key(SDLK_RETURN));
  rt.StepFrames(1);
  EXPECT_EQ(ended, "Лиса ZoëЛисичка-сестричок");
  EXPECT_FALSE(field.IsFocused());
}

// While a name is typed its letters are text, not game keys: a "p" typed does not pause, a
// space does not jump; the function keys still work. Once the edit ends the keys are back.
TEST_F(WidgetTest, KeysThatMakeTextAreTextOnlyWhileAFieldHasTheFocus) {
  auto& field = Widget("name").AddComponent<InputField>();
  auto typeKey = [&](SDL_Keycode sym, const char* utf8) {
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.keysym.sym = sym;
    input.HandleSdlEvent(down);
    if (utf8) {
      SDL_Event t{};
      t.type = SDL_TEXTINPUT;
      std::memcpy(t.text.text, utf8, std::strlen(utf8));
      input.HandleSdlEvent(t);
    }
    rt.StepFrames(1);
    const bool pause = input.ButtonPressed("Pause"), jump = input.ButtonPressed("Jump");
    const bool f10 = input.KeyPressed(engine::input::Key::F10), p = input.KeyHeld(engine::input::Key::P);
    SDL_Event up{};
    up.type = SDL_KEYUP;
    up.key.keysym.sym = sym;
    input.HandleSdlEvent(up);
    rt.StepFrames(1);
    return std::vector<bool>{pause, jump, f10, p};
  };
  field.Focus();
  rt.StepFrames(1);
  EXPECT_EQ(typeKey(SDLK_p, "p"), (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(typeKey(SDLK_SPACE, " "), (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(typeKey(SDLK_F10, nullptr), (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(field.GetText(), "p ");
  field.Unfocus();
  rt.StepFrames(1);
  EXPECT_EQ(typeKey(SDLK_p, "p"), (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(typeKey(SDLK_SPACE, " "), (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(field.GetText(), "p ") << "nothing is typed without the focus";
}

TEST_F(WidgetTest, ASliderFollowsThePointerWithinItsRangeAndReportsChanges) {
  auto& s = Widget("neck", {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 20}}).AddComponent<Slider>();
  s.SetRange(0.f, 100.f);
  std::vector<float> heard;
  s.ValueChanged().AddListener([&](float v) { heard.push_back(v); });
  ui.PointerDown(0, {150.f, 110.f});
  EXPECT_FLOAT_EQ(s.Value(), 25.f);
  ui.PointerMove(0, {250.f, 110.f});
  EXPECT_FLOAT_EQ(s.Value(), 75.f);
  ui.PointerMove(0, {900.f, 110.f});
  ui.PointerUp(0, {900.f, 110.f});
  EXPECT_FLOAT_EQ(s.Value(), 100.f);
  EXPECT_EQ(heard, (std::vector<float>{25.f, 75.f, 100.f}));

  s.SetValue(37.9f);
  EXPECT_FLOAT_EQ(s.Value(), 37.9f);
  s.SetWholeNumbers(true);
  EXPECT_FLOAT_EQ(s.Value(), 38.f);
  s.SetValueWithoutNotify(10.f);
  EXPECT_FLOAT_EQ(heard.back(), 38.f);
  s.SetValue(10.f);  // no change, no call
  EXPECT_EQ(heard.size(), 5u);
  s.SetRange(50.f, 20.f);  // reversed: put in order, and the value comes into it
  EXPECT_FLOAT_EQ(s.MinValue(), 20.f);
  EXPECT_FLOAT_EQ(s.Value(), 20.f);
  s.SetValue(0.f / 0.f);
  EXPECT_FLOAT_EQ(s.Value(), 20.f);
}

TEST_F(WidgetTest, TextKeepsItsStringColourAndFont) {
  auto& t = Widget("label").AddComponent<Text>();
  t.SetText("Level 3");
  t.SetColor({0.f, 0.83f, 0.f, 1.f});
  t.SetFont({"NotoSans"});
  EXPECT_EQ(t.GetText(), "Level 3");
  EXPECT_EQ(t.Color(), glm::vec4(0.f, 0.83f, 0.f, 1.f));
  EXPECT_EQ(t.GetFont().name, "NotoSans");
}

}  // namespace
