/*
 * Checks the message box, the fading text line and the pooled world popups by stepping frames and
 * reading back text, colour, active state and time scale. Each fixture builds a small scene by
 * hand, sets the component fields itself and hands the tests raw pointers into it. The expected
 * values are worked out from the call's arguments and frames of 1/60 s. The time scale is reached
 * through static functions of engine::Time, so a test that stops it has to let it run again.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/locale/Localization.h"
#include "engine/pool/Pool.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Text.h"
#include "engine/ui/Text3D.h"
#include "tests/support/TempDir.h"
#include "thornquill/Game/Flow/GameTimeController.h"
#include "thornquill/Game/Interface/GUITextFadeOut.h"
#include "thornquill/Game/Interface/GameMessage.h"
#include "thornquill/Game/Interface/Popup.h"
#include "thornquill/Game/Interface/PopupController.h"

using namespace Thornquill::Game;

namespace {

struct Box {
  testing_support::TempDir dir;
  engine::Runtime rt;
  GameMessage* msg = nullptr;
  engine::SceneObject* box = nullptr;
  engine::ui::Text* text = nullptr;
  engine::ui::Text* hint = nullptr;
  engine::ui::Button* close = nullptr;
  engine::ui::Button* close2 = nullptr;
  int closed = 0;

  Box() {
    testing_support::WriteText(dir / "en.json", R"({"language": "en", "font": "Sans", "texts":
      {"hello": "Hello!", "bye": "Goodbye.", "hint": "Tap to go on", "p1": "One", "p2": "Two", "p3": "Three", "": "EMPTY"}})");
    rt.AddService<engine::Localization>(dir.Path());
    auto& o = rt.CreateObject("Message");
    engine::Runtime::DeferScope scope(rt);
    auto& clock = o.AddComponent<GameTimeController>();
    box = &o.CreateChild("box");
    text = &box->CreateChild("text").AddComponent<engine::ui::Text>();
    auto& hintObj = box->CreateChild("hint");
    hintObj.AddComponent<engine::ui::RectNode>();
    hint = &hintObj.AddComponent<engine::ui::Text>();
    for (auto** b : {&close, &close2}) {
      auto& bo = box->CreateChild("close");
      bo.AddComponent<engine::ui::RectNode>();
      *b = &bo.AddComponent<engine::ui::Button>();
    }
    msg = &o.AddComponent<GameMessage>();
    msg->messageObject = box;
    msg->messageText = text;
    msg->shortDescriptionText = hint;
    msg->closeButton = close;
    msg->closeButton2 = close2;
    msg->timeController = &clock;
    // The event counts closings, not openings: the sequence test still reads 0 with its third page
    // on screen. The lambda holds this, so a Box must stay where it was built.
    msg->MessageShown.Subscribe([this] { ++closed; });
    box->SetActive(false);
  }
};

TEST(GameMessage, ShowsTheLatestMessagePausedAndOnePressClosesAFrameLater) {
  Box b;
  b.rt.StepFrames(1);
  EXPECT_EQ(b.text->GetFont().name, "Sans");
  b.msg->ShowWithPause("hello", "hint");
  EXPECT_EQ(b.hint->GetText(), "Tap to go on");
  // Shown over the first message without closing it; the single closing counted at the end proves
  // that the first one was not queued.
  b.msg->ShowWithPause("bye", "");
  EXPECT_TRUE(b.box->ActiveSelf());
  EXPECT_EQ(b.text->GetText(), "Goodbye.");
  EXPECT_EQ(b.hint->GetText(), "") << "an empty short key is an empty line, not the text of the key \"\"";
  EXPECT_EQ(engine::Time::TimeScale(), 0.f);

  EXPECT_TRUE(b.close2->Click());
  EXPECT_TRUE(b.box->ActiveSelf()) << "closes one frame later";
  // This frame runs at time scale 0, so the delayed close cannot depend on game time passing.
  b.rt.StepFrames(1);
  EXPECT_FALSE(b.box->ActiveSelf());
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
  EXPECT_EQ(b.closed, 1);
}

TEST(GameMessage, ASequenceTurnsItsPagesAndTheLastPressClosesAndResumes) {
  Box b;
  b.rt.StepFrames(1);
  b.msg->ShowSequenceWithPause({"p1", "p2", "p3"}, "hint", 0);
  EXPECT_EQ(b.text->GetText(), "One");
  EXPECT_EQ(b.hint->GetText(), "hint") << "the short line of a sequence is shown as given";
  EXPECT_EQ(engine::Time::TimeScale(), 0.f);
  // A page turns within the press itself, with no frame stepped; only the closing waits for a
  // frame.
  b.close->Click();
  EXPECT_EQ(b.text->GetText(), "Two");
  b.msg->InvokeCloseButton();
  EXPECT_EQ(b.text->GetText(), "Three");
  b.rt.StepFrames(2);
  EXPECT_TRUE(b.box->ActiveSelf());
  EXPECT_EQ(b.closed, 0);
  b.close2->Click();
  b.rt.StepFrames(1);
  EXPECT_FALSE(b.box->ActiveSelf());
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
  EXPECT_EQ(b.closed, 1);

  // A page that does not exist is refused instead of read past the end.
  engine::LogCapture log;
  b.msg->ShowSequenceWithPause({"p1"}, "", 3);
  EXPECT_FALSE(b.box->ActiveSelf());
  EXPECT_TRUE(log.Contains("page 3"));
}

TEST(GameMessage, MovesTheShortLineVertically) {
  Box b;
  b.hint->Rect()->SetAnchoredPosition({12.f, 5.f});
  b.msg->ChangeShortMessagePosition(-40.f);
  EXPECT_EQ(b.hint->Rect()->AnchoredPosition(), glm::vec2(12.f, -40.f));
}

// The fader sits on the parent and hides only the child panel, so its own object stays active for
// the next write.
struct Line {
  engine::Runtime rt;
  GUITextFadeOut* line = nullptr;
  engine::ui::Text* text = nullptr;
  engine::SceneObject* shown = nullptr;
  Line() {
    auto& o = rt.CreateObject("line");
    engine::Runtime::DeferScope scope(rt);
    shown = &o.CreateChild("panel");
    text = &shown->CreateChild("text").AddComponent<engine::ui::Text>();
    line = &o.AddComponent<GUITextFadeOut>();
    line->textUI = text;
    line->objectToFade = shown;
  }
  // Adding 0.5 rounds to the nearest frame, so 1.1 s gives 66 frames even if the float product
  // falls just short. These are real seconds: at time scale 0 the frames pass but game time stands
  // still.
  void Seconds(float s) { rt.StepFrames(static_cast<int>(s * 60.f + 0.5f)); }
};

TEST(GUITextFadeOut, ANewWriteReplacesTheOldTextAtFullStrengthAndFadesOverFourSeconds) {
  Line l;
  l.rt.StepFrames(1);
  l.line->Write("a");
  l.Seconds(1.f);
  EXPECT_LT(l.text->Color().a, 0.8f);
  l.line->Write("b");
  EXPECT_EQ(l.text->GetText(), "b");
  EXPECT_EQ(l.text->Color().a, 1.f);
  // Half of the four seconds leaves half the alpha; the 2.1 s below then make 4.1 s, just past the
  // end.
  l.Seconds(2.f);
  EXPECT_NEAR(l.text->Color().a, 0.5f, 0.03f);
  EXPECT_TRUE(l.shown->ActiveSelf());
  l.Seconds(2.1f);
  EXPECT_FALSE(l.shown->ActiveSelf());
}

TEST(GUITextFadeOut, AHoldKeepsFullStrengthInGameTimeAndPausingLengthensIt) {
  Line l;
  l.rt.StepFrames(1);
  // The 5 is the hold in seconds: 3 s plus 1.9 s of running time make 4.9 s, while the 10 s at
  // time scale 0 add nothing.
  l.line->Write("no mission", 0.04f, 5.f);
  l.Seconds(3.f);
  engine::Time::SetTimeScale(0.f);
  l.Seconds(10.f);
  engine::Time::SetTimeScale(1.f);
  l.Seconds(1.9f);
  EXPECT_EQ(l.text->Color().a, 1.f) << "4.9 s of game time: still held";
  // Now 6 s of game time, one second into a four-second fade, so alpha is near 0.75.
  l.Seconds(1.1f);
  EXPECT_LT(l.text->Color().a, 0.99f);
  EXPECT_GT(l.text->Color().a, 0.6f);
  l.Seconds(4.f);
  EXPECT_FALSE(l.shown->ActiveSelf());
}

TEST(GUITextFadeOut, TheRealTimeLineFadesWhileTheGameIsPausedAndResetHidesIt) {
  Line l;
  l.rt.StepFrames(1);
  engine::Time::SetTimeScale(0.f);
  l.line->WriteRealtime("saved");
  // After 29 s on the real clock alpha is only down to half, where a plain Write needs two
  // seconds, so the two fade at different rates.
  l.Seconds(4.f + 25.f);
  EXPECT_NEAR(l.text->Color().a, 0.5f, 0.03f);
  l.line->Reset();
  EXPECT_FALSE(l.shown->ActiveSelf());
  engine::Time::SetTimeScale(1.f);
}

struct Popups {
  engine::Runtime rt;
  PopupController* ctrl = nullptr;
  engine::SceneObject* camera = nullptr;
  Popups() {
    rt.RegisterPrefab("Popup", [](engine::SceneObject& o) {
      o.CreateChild("text").AddComponent<engine::ui::Text3D>();
      o.AddComponent<Popup>().speed = 1.5f;
    });
    rt.RegisterPrefab("PopupXp", [](engine::SceneObject& o) {
      o.CreateChild("text").AddComponent<engine::ui::Text3D>();
      o.AddComponent<PopupXp>().xpColor = {0.f, 0.f, 1.f, 1.f};
    });
    camera = &rt.CreateObject("camera");
    camera->Node().SetPosition({0.f, 0.f, -10.f});
    ctrl = &rt.CreateObject("popups").AddComponent<PopupController>();
    ctrl->gameCamera = camera;
    // This first frame already puts 1/60 s on the game clock, which the last check of the Popup
    // test adds to its 2.7 s.
    rt.StepFrames(1);
  }
};

TEST(Popup, HoldsThenRisesAndFadesFromTheStartOfTheHoldAndReturnsToThePoolAt2Point7Seconds) {
  Popups p;
  // A fade of 2 s and a hold of 0.7 s. The fade counts from the start, so at the end of the hold
  // alpha drops from 1 to 1 - 0.7 / 2 = 0.65, and the popup lives 2 + 0.7 = 2.7 s.
  p.ctrl->Show({1.f, 2.f, 3.f}, "+10", {1.f, 1.f, 0.f, 1.f}, 2.f, 0.7f);
  ASSERT_EQ(p.ctrl->popups.size(), 1u);
  engine::SceneObject* obj = p.ctrl->popups[0].Get();
  auto* text = obj->FindComponentInChildren<engine::ui::Text3D>();
  EXPECT_EQ(text->GetText(), "+10");
  p.rt.StepFrames(40);  // 0.68 s: standing still at full colour, facing the camera
  EXPECT_EQ(obj->Node().Position(), glm::vec3(1.f, 2.f, 3.f));
  EXPECT_EQ(text->Color(), glm::vec4(1.f, 1.f, 0.f, 1.f));
  const glm::vec3 toCamera = glm::normalize(glm::vec3(0.f, 0.f, -10.f) - glm::vec3(1.f, 2.f, 3.f));
  EXPECT_NEAR(glm::dot(obj->Node().Forward(), toCamera), 1.f, 1e-4f);
  p.rt.StepFrames(2);  // past the hold: alpha starts near 0.65
  EXPECT_NEAR(text->Color().a, 0.64f, 0.02f);
  EXPECT_GT(obj->Node().Position().y, 2.f);
  p.rt.StepFrames(78);  // 2 s after it appeared
  EXPECT_NEAR(text->Color().a, 0.f, 0.01f);
  EXPECT_TRUE(obj->ActiveSelf()) << "keeps rising, invisible";
  // Rising begins after the hold: 1.3 s at speed 1.5 add 1.95, so y is near 3.95.
  EXPECT_NEAR(obj->Node().Position().y, 2.f + 1.5f * 1.3f, 0.06f);
  EXPECT_TRUE(p.rt.StepUntil([&] { return !obj->ActiveSelf(); }, 45));
  EXPECT_TRUE(p.ctrl->popups.empty());
  EXPECT_EQ(engine::Pool::Get().FreeCount("Popup"), 1);
  EXPECT_NEAR(engine::Time::GameTime(), 1.f / 60.f + 2.7f, 0.04f);
}

TEST(PopupXp, AReusedOneKeepsItsLastColourUntilTheHoldEnds) {
  Popups p;
  // With a hold of 0 the blue applies right away, while the second showing below holds for 0.5 s
  // to expose the old colour.
  p.ctrl->ShowXp({0.f, 0.f, 0.f}, "25", 2.f, 0.f);
  engine::SceneObject* obj = p.ctrl->popups[0].Get();
  auto* text = obj->FindComponentInChildren<engine::ui::Text3D>();
  p.rt.StepFrames(2);
  EXPECT_EQ(glm::vec3(text->Color()), glm::vec3(0.f, 0.f, 1.f)) << "the experience colour from the first frame";
  EXPECT_TRUE(p.rt.StepUntil([&] { return !obj->ActiveSelf(); }, 200));
  // Read after the popup went back to the pool; the pooled object lives on, so obj and text can
  // still be used here.
  const glm::vec4 last = text->Color();
  p.ctrl->ShowXp({0.f, 0.f, 0.f}, "5", 2.f, 0.5f);
  ASSERT_EQ(p.ctrl->popups[0].Get(), obj) << "the pool gives the same instance back";
  // Ten frames are about 0.17 s, well inside the hold: the text is already new, the colour still
  // old.
  p.rt.StepFrames(10);
  EXPECT_EQ(text->Color(), last);
  EXPECT_EQ(text->GetText(), "5");
}

}  // namespace
