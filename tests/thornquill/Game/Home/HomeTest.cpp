// The player's home: improvement bonuses, the plots and their purchase, the one-time hint,
// particles that run only on screen, and the home area's entrance, arrival and exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Components.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/support/TempDir.h"
#include "tests/thornquill/Menu/Upgrades/EconomyWorld.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/Home/HomeData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Home/EnableParticles.h"
#include "thornquill/Game/Home/ImprovementController.h"
#include "thornquill/Game/Home/ImprovementObject.h"
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"
#include "thornquill/Game/Home/OnLevelTeleportBack.h"
#include "thornquill/Game/Home/WhenPlayerEnterAsyncLevelLoad.h"
#include "thornquill/Game/Interface/GUITextFadeOut.h"
#include "thornquill/Game/Player/PlayerInput.h"

using economy_test::EconomyWorld;
using economy_test::Reloaded;
using namespace Thornquill::Data::Home;
using namespace Thornquill::Game;
using Type = HomeData::ImprovementType;

namespace {

// Life is the case that shows the filter: the two bought entries give 5 + 10 = 15, and letting the
// unbought one through would give 115. Swim has one unbought entry and Energy has none, and both
// must come out as 0, so a caller can add the result without asking whether the type exists.
TEST(HomeDataTest, BonusesAreSummedPerTypeOverBoughtImprovementsOnly) {
  HomeData home;
  auto add = [&](Type t, int v, bool bought) {
    HomeData::Improvement i;
    // The list size before the push makes the names distinct: "i0", "i1" and so on up to "i4".
    i.name = "i" + std::to_string(home.improvements.size());
    i.type = t;
    i.improveValue = v;
    i.bought = bought;
    home.improvements.push_back(i);
  };
  add(Type::Life, 5, true);
  add(Type::Life, 10, true);
  add(Type::Life, 100, false);
  add(Type::Speed, 2, true);
  add(Type::Swim, 3, false);
  EXPECT_EQ(home.GetAllValueBonusesOfImprovement(Type::Life), 15);
  EXPECT_EQ(home.GetAllValueBonusesOfImprovement(Type::Speed), 2);
  EXPECT_EQ(home.GetAllValueBonusesOfImprovement(Type::Swim), 0);
  EXPECT_EQ(home.GetAllValueBonusesOfImprovement(Type::Energy), 0);
}

// This one reads the real content instead of made-up entries, so it fails when a designer adds an
// improvement without an English text, without a positive price, or leaves a type with fewer than
// two choices.
TEST(HomeDataTest, ContentOffersSeveralImprovementsOfEveryTypeAllNamedInEnglish) {
  auto assets = economy_test::ContentAssets();
  engine::Localization english(std::filesystem::path(THORNQUILL_CONTENT_DIR) / "locale");
  // The slots are indexed by the enum's integer value, so the types must run from 0 to 4. A new
  // ImprovementType needs this size and the bound of the loop below raised together.
  int perType[5] = {};
  for (const auto& i : assets->homeData.improvements) {
    ++perType[static_cast<int>(i.type)];
    // The improvement's name doubles as its localization key, which is why it is looked up instead
    // of being compared with a text.
    EXPECT_TRUE(english.HasText(i.name)) << i.name;
    EXPECT_GT(i.price, 0) << i.name;
  }
  for (int t = 0; t < 5; ++t) {
    EXPECT_GE(perType[t], 2) << HomeData::TypeName(static_cast<Type>(t));
    EXPECT_TRUE(english.HasText(HomeData::TypeName(static_cast<Type>(t))));
  }
  for (const char* key : {"Buy", "NoMoneyToBuyImprovement", "tutHomeTutor"}) EXPECT_TRUE(english.HasText(key)) << key;
}

// The home scene: the controller with its offer widgets and message line, and one plot per
// improvement of the content (plus any extra names asked for).
struct HomeScene : EconomyWorld {
  ImprovementController* ctrl = nullptr;
  engine::ui::Button* buy = nullptr;
  engine::ui::Text *title = nullptr, *bonus = nullptr, *price = nullptr, *line = nullptr, *hintText = nullptr;
  engine::ui::Button* closeHint = nullptr;
  engine::SceneObject* hint = nullptr;
  std::vector<ImprovementObject*> plots;
  // A small kinematic body that the tests move by hand into and out of the plots' triggers. Being
  // kinematic, it stays where it is put and does not fall or get pushed.
  engine::SceneObject* probe = nullptr;
  // Raised once per HomeImprovement event, so a test can tell a purchase that went through from
  // one that was refused.
  int improvements = 0;
  engine::EventToken token;

  // Names in extraPlots get a plot whether or not the content knows them, which is how a test sets
  // up a plot with an unknown improvement.
  explicit HomeScene(std::vector<std::string> extraPlots = {}) {
    token = hub->HomeImprovement.Subscribe([this] { ++improvements; });
    // The scope lasts to the end of the constructor, so it covers all the wiring below: the
    // components are added first and receive their references afterwards.
    engine::Runtime::DeferScope scope(rt);
    auto& home = rt.CreateObject("Home");
    ctrl = &home.AddComponent<ImprovementController>();
    auto& ui = rt.CreateObject("HomeUI");
    buy = &ui.CreateChild("buy").AddComponent<engine::ui::Button>();
    title = &ui.CreateChild("title").AddComponent<engine::ui::Text>();
    bonus = &ui.CreateChild("bonus").AddComponent<engine::ui::Text>();
    price = &ui.CreateChild("price").AddComponent<engine::ui::Text>();
    auto& msg = ui.CreateChild("message");
    line = &msg.AddComponent<engine::ui::Text>();
    auto& fade = msg.AddComponent<Thornquill::Game::GUITextFadeOut>();
    // The text and the object to fade are the same scene object, so the active state of the line's
    // owner tells whether the message is up.
    fade.textUI = line;
    fade.objectToFade = &msg;
    hint = &ui.CreateChild("hint");
    // The hint starts hidden; a test that finds it active later knows that the controller switched
    // it on.
    hint->SetActive(false);
    hintText = &hint->CreateChild("text").AddComponent<engine::ui::Text>();
    closeHint = &hint->CreateChild("close").AddComponent<engine::ui::Button>();
    ctrl->buyButton = buy;
    ctrl->improvementNameText = title;
    ctrl->improvementStatsText = bonus;
    ctrl->improvementPriceText = price;
    ctrl->message = &fade;
    ctrl->homeTutorMessage = hint;
    ctrl->homeTutorText = hintText;
    ctrl->closeTutorButton = closeHint;

    std::vector<std::string> names;
    // Plots come from the content list, so a new improvement gets its plot here without a change
    // to the test.
    for (auto& i : assets->homeData.improvements) names.push_back(i.name);
    names.insert(names.end(), extraPlots.begin(), extraPlots.end());
    float x = 0.f;
    for (const std::string& name : names) {
      auto& p = home.CreateChild("plot " + name);
      // Plots stand in a row at z = 20, 6 units apart, with triggers 3 units wide. The first
      // covers x from -1.5 to 1.5 and the second from 4.5 to 7.5, so the probe, with its radius of
      // 0.3, touches a single plot when it stands at a centre.
      p.Node().SetPosition({x, 0.5f, 20.f});
      x += 6.f;
      p.AddComponent<engine::BoxCollider>().SetSize({3.f, 1.f, 3.f});
      p.FindComponent<engine::BoxCollider>()->SetTrigger(true);
      auto& plot = p.AddComponent<ImprovementObject>();
      plot.improvementName = name;
      plot.fenceGameObj = &p.CreateChild("fence");
      plot.improvementGameObj = &p.CreateChild("built");
      // Only the address is kept; the component belongs to its scene object.
      plots.push_back(&plot);
    }
    probe = &rt.CreateObject("probe");
    probe->SetTag("PlayerBody");
    // The starting place is 40 units from the row of plots, outside all their triggers. WalkOut
    // returns to the same spot.
    probe->Node().SetPosition({0.f, 0.5f, -20.f});
    probe->AddComponent<engine::RigidBody>().SetKinematic(true);
    probe->AddComponent<engine::SphereCollider>().SetRadius(0.3f);
  }

  // A jump, not a walk: nothing between the old and the new place is touched. The three frames let
  // physics notice the changed overlap and let the plots react before the test looks.
  void WalkTo(const glm::vec3& p) {
    probe->Node().SetPosition(p);
    rt.StepFrames(3);
  }
  void WalkInto(ImprovementObject& plot) { WalkTo(plot.Node().Position()); }
  void WalkOut() { WalkTo({0.f, 0.5f, -20.f}); }
  ImprovementObject& Plot(const std::string& name) {
    for (auto* p : plots)
      if (p->improvementName == name) return *p;
    // A misspelt name ends the test with a clear message instead of handing back a reference to
    // nothing.
    throw std::runtime_error("no plot " + name);
  }
};

TEST(HomePlotTest, PlotsShowTheFenceOrTheBuiltObject) {
  HomeScene s;
  // The flag is set before the first frame, so the plot finds the improvement already bought when
  // it starts, as it would after loading a save.
  s.assets->homeData.FindImprovement("improvementPool")->bought = true;
  s.rt.StepFrames(1);
  for (auto* plot : s.plots) {
    const bool built = plot->improvementName == "improvementPool";
    EXPECT_EQ(plot->fenceGameObj->ActiveSelf(), !built) << plot->improvementName;
    EXPECT_EQ(plot->improvementGameObj->ActiveSelf(), built) << plot->improvementName;
  }
  // Nobody stands on a plot yet, so no offer may be open after start-up.
  EXPECT_FALSE(s.buy->Owner().ActiveSelf());
}

TEST(HomePlotTest, EnteringAnUnbuiltPlotOffersItAndLeavingHidesTheOffer) {
  HomeScene s;
  s.rt.StepFrames(1);
  s.WalkInto(s.Plot("improvementBed"));
  EXPECT_TRUE(s.buy->Owner().ActiveSelf());
  // The texts and the price of 500 come from the content. Changing the bed's price, name or bonus
  // there means changing the expectations here and in the purchase tests below.
  EXPECT_EQ(s.title->GetText(), "Buy Soft Bed");
  EXPECT_EQ(s.bonus->GetText(), "Health +5");
  EXPECT_EQ(s.price->GetText(), "500");
  EXPECT_EQ(s.assets->moneyData.Money(), 0);
  // The price is not compared with the wallet when the offer opens. A player without gold can
  // press the button and then gets the message, which the purchase tests rely on.
  EXPECT_TRUE(s.buy->Interactable()) << "a new game has no gold, and the button is usable all the same";
  s.WalkOut();
  EXPECT_FALSE(s.buy->Owner().ActiveSelf());
  // Walking away is not a purchase: the offer closes and the improvement stays unbought.
  EXPECT_FALSE(s.assets->homeData.FindImprovement("improvementBed")->bought);
}

TEST(HomePlotTest, EnteringABuiltPlotNamesItsBonus) {
  HomeScene s;
  s.assets->homeData.FindImprovement("improvementDen")->bought = true;
  s.rt.StepFrames(1);
  s.WalkInto(s.Plot("improvementDen"));
  // A built plot has nothing to sell, so the button stays hidden and the message line names the
  // improvement with its bonus instead.
  EXPECT_FALSE(s.buy->Owner().ActiveSelf());
  EXPECT_EQ(s.line->GetText(), "Cosy Den (Health +10)");
  EXPECT_TRUE(s.line->Owner().ActiveSelf());
}

TEST(HomePlotTest, AnUnknownImprovementNameLogsOnceAndSwitchesThePlotOff) {
  // The capture is created before the scene so that it also catches what is logged while the plots
  // start.
  engine::LogCapture log;
  HomeScene s({"improvementMoonBase"});
  s.rt.StepFrames(1);
  ImprovementObject& bad = s.Plot("improvementMoonBase");
  EXPECT_FALSE(bad.Enabled());
  EXPECT_EQ(bad.improvement, nullptr);
  // In, out and in again gives the disabled plot two chances to react. It must neither open an
  // offer nor log, so the count checked at the end stays at the one message from start-up.
  s.WalkInto(bad);
  s.WalkOut();
  s.WalkInto(bad);
  EXPECT_FALSE(s.buy->Owner().ActiveSelf());
  EXPECT_EQ(log.Count("improvementMoonBase"), 1);
}

TEST(HomePurchaseTest, TooLittleGoldChangesNothing) {
  HomeScene s;
  // One short of the bed's price of 500, the closest amount that must still be refused.
  s.assets->moneyData.money = 499;
  s.rt.StepFrames(1);
  s.WalkInto(s.Plot("improvementBed"));
  // The click itself succeeds, because the button is active and usable. The refusal comes
  // afterwards, from the code that handles the press.
  ASSERT_TRUE(s.buy->Click()) << "the button is usable whatever the money";
  EXPECT_EQ(s.assets->moneyData.Money(), 499);
  EXPECT_FALSE(s.assets->homeData.FindImprovement("improvementBed")->bought);
  EXPECT_TRUE(s.Plot("improvementBed").fenceGameObj->ActiveSelf());
  EXPECT_EQ(s.improvements, 0);
  EXPECT_EQ(s.line->GetText(), "Not enough gold for Soft Bed");
  // A refused purchase must not write a save either; no file has appeared at all.
  EXPECT_FALSE(std::filesystem::exists(s.SaveFile()));
}

TEST(HomePurchaseTest, ABuyTakesTheGoldBuildsRaisesTheEventRecomputesAndSaves) {
  // Declared outside the block so that the save's text outlives the first scene. The reload then
  // has nothing but that text to work from.
  std::string file;
  {
    HomeScene s;
    s.assets->moneyData.money = 600;
    s.rt.StepFrames(1);
    // Read after the first frame, when the stats have been set up, so the later comparison
    // measures the purchase alone.
    const float before = s.stats->MaxHealth();
    s.WalkInto(s.Plot("improvementBed"));
    ASSERT_TRUE(s.buy->Click());
    // 600 - 500 leaves 100. This and the checks below follow the click with no frame in between,
    // so payment, building, event, stats and save must all be done inside it.
    EXPECT_EQ(s.assets->moneyData.Money(), 100);
    EXPECT_TRUE(s.assets->homeData.FindImprovement("improvementBed")->bought);
    EXPECT_FALSE(s.Plot("improvementBed").fenceGameObj->ActiveSelf());
    EXPECT_TRUE(s.Plot("improvementBed").improvementGameObj->ActiveSelf());
    EXPECT_FALSE(s.buy->Owner().ActiveSelf());
    EXPECT_EQ(s.improvements, 1);
    // The bed's Life bonus is 5 and must reach the maximum health at once, not after the next
    // scene load.
    EXPECT_FLOAT_EQ(s.stats->MaxHealth(), before + 5.f);
    ASSERT_TRUE(std::filesystem::exists(s.SaveFile()));
    file = testing_support::ReadText(s.SaveFile());
  }
  // A restart of the game finds the plot built.
  Reloaded again(file);
  EXPECT_TRUE(again.assets->homeData.FindImprovement("improvementBed")->bought);
  // The second improvement shows that the save keeps the state per improvement and does not mark
  // the whole home as built.
  EXPECT_FALSE(again.assets->homeData.FindImprovement("improvementBowl")->bought);
  EXPECT_EQ(again.assets->moneyData.Money(), 100);
}

TEST(HomeHintTest, ShownAfterOneSecondAndClosableOnlyFromOneAndAHalf) {
  std::string file;
  {
    HomeScene s;
    s.rt.StepFrames(1);
    // With the first frame this makes a little over 0.9 s, just before the hint is due. The next
    // 0.2 s carry the time to about 1.1 s, past the one-second mark.
    s.Run(0.9f);
    EXPECT_FALSE(s.hint->ActiveSelf());
    s.Run(0.2f);
    ASSERT_TRUE(s.hint->ActiveSelf());
    // rfind with a start position of 0 can match only at the beginning, so this is a "starts with"
    // check that leaves the rest of the text free to change.
    EXPECT_EQ(s.hintText->GetText().rfind("This is your home!", 0), 0u);
    s.closeHint->Click();  // 1.1 s: too early
    EXPECT_TRUE(s.hint->ActiveSelf());
    EXPECT_FALSE(s.assets->homeData.homeTutorialFinished);
    // About 1.6 s have now passed, beyond the 1.5 s from which closing is accepted, so the same
    // click that was ignored before now works.
    s.Run(0.5f);
    s.closeHint->Click();
    EXPECT_FALSE(s.hint->ActiveSelf());
    EXPECT_TRUE(s.assets->homeData.homeTutorialFinished);
    // Closing the hint has to write the save by itself: nothing else in this test asks for one,
    // and the reload below must find the flag set.
    file = testing_support::ReadText(s.SaveFile());
  }
  Reloaded again(file);
  EXPECT_TRUE(again.assets->homeData.homeTutorialFinished);
}

TEST(HomeHintTest, NotShownOnceClosed) {
  HomeScene s;
  // Set before the first frame, as a loaded save would have it. Two seconds are then well past the
  // moment at which the hint would appear.
  s.assets->homeData.homeTutorialFinished = true;
  s.rt.StepFrames(1);
  s.Run(2.f);
  EXPECT_FALSE(s.hint->ActiveSelf());
}

// --- particles --------------------------------------------------------------------------

class CountingEffect : public engine::SceneComponent, public IParticleEffect {
 public:
  // Public, so that a test can present an effect that is already running without going through
  // Play and raising the count.
  bool playing = false;
  // Counts the calls to Play, not the changes of state, so a needless second start of a running
  // effect shows up.
  int starts = 0;
  bool IsPlaying() const override { return playing; }
  void Play() override {
    playing = true;
    ++starts;
  }
  void Stop() override { playing = false; }
};

TEST(EnableParticlesTest, EffectsRunOnlyWhileSomeCameraSeesThem) {
  engine::Runtime rt;
  auto& camObj = rt.CreateObject("Camera");
  camObj.Node().SetPosition({0.f, 1.f, -10.f});
  // The camera stands at z = -10 and faces further down the axis, which leaves the fountain at z =
  // 0 behind it.
  camObj.Node().LookAt({0.f, 1.f, -20.f});  // looking away
  camObj.AddComponent<engine::render::Camera>();
  auto& fx = rt.CreateObject("Fountain");
  fx.Node().SetPosition({0.f, 1.f, 0.f});
  auto& a = fx.AddComponent<CountingEffect>();
  auto& b = fx.CreateChild("spray").AddComponent<CountingEffect>();
  b.playing = true;  // already running: not started again
  auto& enable = fx.AddComponent<EnableParticles>();
  // The interface is not a scene component itself, so each Ref pairs the interface pointer with
  // the lifetime handle of the component behind it.
  enable.particles = {engine::Ref<IParticleEffect>(&a, a.LifetimeHandle()),
                      engine::Ref<IParticleEffect>(&b, b.LifetimeHandle())};
  rt.StepFrames(2);
  EXPECT_FALSE(a.playing);

  camObj.Node().LookAt({0.f, 1.f, 0.f});
  rt.StepFrames(1);
  EXPECT_TRUE(a.playing);
  EXPECT_EQ(a.starts, 1);
  // A Play call on the effect that was already running would show as 1 here.
  EXPECT_EQ(b.starts, 0);
  // Staying in view must not start the effect again in each frame, so the count is still 1 after
  // five more.
  rt.StepFrames(5);
  EXPECT_EQ(a.starts, 1);

  camObj.Node().LookAt({0.f, 1.f, -20.f});
  rt.StepFrames(1);
  EXPECT_FALSE(a.playing);
  // Stopping applies to all the listed effects, including this one, which was running before the
  // component was added.
  EXPECT_FALSE(b.playing);
}

// --- the home area ----------------------------------------------------------------------

struct AreaScene : EconomyWorld {
  WhenPlayerEnterAsyncLevelLoad* entrance = nullptr;
  engine::SceneObject* loading = nullptr;
  engine::ui::Image* progress = nullptr;
  // Counts how often the area is built, which is how the tests tell one load from two.
  int builds = 0;
  std::vector<float> progressSeen;
  const glm::vec3 door{0.f, 0.f, 10.f};
  // The arrival point is more than 130 units from the door, so a plain distance check tells which
  // of the two places the player is in.
  const glm::vec3 arrival{100.f, 0.f, 100.f};
  const glm::vec3 exitAt{100.f, 0.f, 110.f};

  // Registers the "home" area as a scene of two stages and puts its door and loading display into
  // the running world. Registering builds nothing; the stages run once the entrance asks for the
  // area.
  AreaScene() {
    engine::SceneDefinition def;
    def.name = "home";
    auto buildStage = [this](engine::Scene& scene) {
      // The ground stage is the first and finds the scene empty, so each load of the area counts
      // once.
      if (scene.ObjectCount() == 0) ++builds;
    };
    def.stages.push_back({"ground", [this, buildStage](engine::Scene& scene) {
                            buildStage(scene);
                            auto& floor = scene.CreateObject("floor");
                            // The box is 1 high and its centre lies 0.5 below the arrival point,
                            // so its upper face is level with that point. At 40 by 40 it reaches
                            // from 80 to 120 on x and z, which also carries the exit at z = 110.
                            floor.Node().SetPosition(arrival + glm::vec3(0.f, -0.5f, 0.f));
                            floor.AddComponent<engine::BoxCollider>().SetSize({40.f, 1.f, 40.f});
                          }});
    def.stages.push_back({"doors", [this](engine::Scene& scene) {
                            auto& t = scene.CreateObject("arrival");
                            t.Node().SetPosition(arrival);
                            auto& teleport = t.AddComponent<OnLevelLoadTeleport>();
                            teleport.sceneName = "home";
                            auto& exit = scene.CreateObject("exit");
                            exit.Node().SetPosition(exitAt + glm::vec3(0.f, 0.5f, 0.f));
                            auto& box = exit.AddComponent<engine::BoxCollider>();
                            box.SetSize({3.f, 2.f, 3.f});
                            box.SetTrigger(true);
                            // The exit refers to the arrival component of the same scene, so both
                            // live and go together when the area is unloaded.
                            exit.AddComponent<OnLevelTeleportBack>().teleport = &teleport;
                          }});
    rt.Scenes().Register(def);

    engine::Runtime::DeferScope scope(rt);
    auto& e = rt.CreateObject("home door");
    // The trigger is 3 units deep and so covers z from 8.5 to 11.5. The tests use that when they
    // choose places inside and outside the door.
    e.Node().SetPosition(door + glm::vec3(0.f, 0.5f, 0.f));
    auto& box = e.AddComponent<engine::BoxCollider>();
    box.SetSize({3.f, 2.f, 3.f});
    box.SetTrigger(true);
    entrance = &e.AddComponent<WhenPlayerEnterAsyncLevelLoad>();
    entrance->sceneName = "home";
    loading = &rt.CreateObject("loading");
    loading->SetActive(false);
    progress = &loading->CreateChild("bar").AddComponent<engine::ui::Image>();
    entrance->loading = loading;
    entrance->loadingProgress = progress;
  }

  engine::RigidBody& Body() { return *model->FindComponent<engine::RigidBody>(); }
  void Teleport(const glm::vec3& p) {
    // Lifts the player by 0.2 so that it does not start inside the ground, and gives it no
    // rotation: glm's quaternion takes w first, which makes {1, 0, 0, 0} the identity.
    OnLevelLoadTeleport::PlaceAt(*model, p + glm::vec3(0.f, 0.2f, 0.f), {1, 0, 0, 0});
  }
  bool HomeLoaded() const {
    // The cast is needed because the scene list is reached through a non-const call; it is used
    // just to read. A scene that is absent and one still going through its stages both count as
    // not loaded.
    engine::Scene* s = const_cast<engine::Runtime&>(rt).Scenes().Get("home");
    return s && s->IsLoaded();
  }
};

TEST(HomeAreaTest, EnteringLoadsTheAreaOnceAndBringsThePlayerIn) {
  AreaScene s;
  s.rt.StepFrames(2);
  s.Teleport(s.door);
  s.rt.StepFrames(1);
  // The first touch sets this flag together with starting the load. While it is set, the next
  // touch clears it instead of loading, as the tests below show.
  EXPECT_TRUE(s.entrance->blockReturningFromLevel);
  EXPECT_TRUE(s.loading->ActiveSelf());
  // The load takes more than one frame, so the test waits for it with a limit of 30 frames instead
  // of a fixed number.
  ASSERT_TRUE(s.rt.StepUntil([&] { return s.HomeLoaded(); }, 30));
  // Being loaded and being settled are not the same moment. The extra frames let the display close
  // and the arrival point move the player.
  s.rt.StepFrames(3);
  EXPECT_FALSE(s.loading->ActiveSelf());
  EXPECT_FLOAT_EQ(s.progress->FillAmount(), 1.f);
  EXPECT_EQ(s.builds, 1);
  // The area's arrival point took the player in.
  EXPECT_LT(glm::distance(s.model->Node().Position(), s.arrival), 0.5f);
}

TEST(HomeAreaTest, WalkingThroughTheDoorAgainBeforeLeavingDoesNotLoadItTwice) {
  AreaScene s;
  s.rt.StepFrames(2);
  auto& probe = s.rt.CreateObject("other player");  // a second "Player" collider
  probe.SetTag("Player");
  probe.Node().SetPosition({0.f, 0.5f, -20.f});
  probe.AddComponent<engine::RigidBody>().SetKinematic(true);
  probe.AddComponent<engine::SphereCollider>().SetRadius(0.3f);
  // One frame outside first, so that the move to the door is a real change from outside to inside.
  s.rt.StepFrames(1);
  probe.Node().SetPosition(s.door + glm::vec3(0.f, 0.5f, 0.f));
  s.rt.StepFrames(2);
  EXPECT_TRUE(s.entrance->blockReturningFromLevel);
  // The probe has to leave the trigger before it can enter again; standing still inside would not
  // be a second touch.
  probe.Node().SetPosition({0.f, 0.5f, -20.f});
  s.rt.StepFrames(2);
  probe.Node().SetPosition(s.door + glm::vec3(0.f, 0.5f, 0.f));
  s.rt.StepFrames(2);
  EXPECT_FALSE(s.entrance->blockReturningFromLevel);  // that touch only re-armed it
  ASSERT_TRUE(s.rt.StepUntil([&] { return s.HomeLoaded(); }, 30));
  s.rt.StepFrames(5);
  EXPECT_EQ(s.builds, 1);
  // A second load would have brought a second arrival component, so this checks the same rule as
  // the build count from another side.
  EXPECT_EQ(s.rt.FindAll<OnLevelLoadTeleport>().size(), 1u);
}

TEST(HomeAreaTest, TheExitPutsThePlayerBackAndTheAreaIsGoneAFrameLater) {
  AreaScene s;
  s.rt.StepFrames(2);
  s.Teleport(s.door);
  ASSERT_TRUE(s.rt.StepUntil([&] { return s.HomeLoaded(); }, 30));
  s.rt.StepFrames(3);
  auto* teleport = s.rt.FindFirst<OnLevelLoadTeleport>();
  ASSERT_NE(teleport, nullptr);
  // The place the player had before the area took it in, which is where the way back leads. It is
  // near the door, not exactly on it, because of the lift and the frame of physics before the
  // move.
  const glm::vec3 entered = teleport->initialPlayerPos;
  EXPECT_LT(glm::distance(entered, s.door), 1.f);

  teleport->TeleportBack();
  // The player is moved within the call, while the area stays loaded until the frames below have
  // run.
  EXPECT_LT(glm::distance(s.model->Node().Position(), entered), 1e-3f);
  EXPECT_TRUE(s.HomeLoaded());
  s.rt.StepFrames(1);  // the unload is started
  s.rt.StepFrames(1);  // and carried out
  EXPECT_FALSE(s.HomeLoaded());
  EXPECT_EQ(s.rt.FindFirst<OnLevelLoadTeleport>(), nullptr);
  // Put back inside the door, the player re-arms it and is not sent in again.
  s.rt.StepFrames(3);
  EXPECT_FALSE(s.entrance->blockReturningFromLevel);
  // Standing in the door for half a second more must not count as a new entry: after re-arming,
  // the player has to step out first.
  s.rt.StepFrames(30);
  EXPECT_FALSE(s.HomeLoaded());
  EXPECT_EQ(s.builds, 1);

  // Out of the door and in again: a second visit.
  s.Teleport({0.f, 0.f, -10.f});
  // Frames spent outside let the door notice that the player has left. Without them the next
  // Teleport might not count as an entry.
  s.rt.StepFrames(3);
  s.Teleport(s.door);
  ASSERT_TRUE(s.rt.StepUntil([&] { return s.HomeLoaded(); }, 30));
  // The area is built anew for the second visit, not kept from the first.
  EXPECT_EQ(s.builds, 2);
}

TEST(HomeAreaTest, TheReArmingTouchSetsAPlayerDrivenByInputAtTheBackPoint) {
  AreaScene s;
  auto& back = s.rt.CreateObject("back point");
  // The point lies outside the door's trigger, which covers x from -1.5 to 1.5 and z from 8.5 to
  // 11.5, so a walker set there is no longer touching the door.
  back.Node().SetPosition({4.f, 0.5f, 4.f});
  s.entrance->backTransform = &back;
  s.rt.StepFrames(2);
  auto& walker = s.rt.CreateObject("walker");
  walker.SetTag("Player");
  walker.Node().SetPosition({0.f, 0.5f, -20.f});
  walker.AddComponent<engine::RigidBody>().SetKinematic(true);
  // The collider sits on a child, while the body and the PlayerInput sit on the parent. The
  // position checked at the end is the parent's, so the whole walker has to move and not merely
  // the part that touched the door.
  walker.CreateChild("body").AddComponent<engine::SphereCollider>().SetRadius(0.3f);
  walker.FindComponentInChildren<engine::SphereCollider>()->Owner().SetTag("Player");
  walker.AddComponent<Thornquill::Game::PlayerInput>();
  s.rt.StepFrames(1);
  walker.Node().SetPosition(s.door + glm::vec3(0.f, 0.5f, 0.f));
  s.rt.StepFrames(2);
  ASSERT_TRUE(s.entrance->blockReturningFromLevel);
  // The touch that sends a player in must leave the walker where it stands; the back point belongs
  // to the second touch alone.
  EXPECT_LT(glm::distance(walker.Node().Position(), s.door + glm::vec3(0.f, 0.5f, 0.f)), 1e-3f);
  walker.Node().SetPosition({0.f, 0.5f, -20.f});
  s.rt.StepFrames(2);
  walker.Node().SetPosition(s.door + glm::vec3(0.f, 0.5f, 0.f));
  s.rt.StepFrames(2);
  EXPECT_FALSE(s.entrance->blockReturningFromLevel);
  EXPECT_LT(glm::distance(walker.Node().Position(), back.Node().Position()), 1e-3f);
}

TEST(HomeAreaTest, WalkingIntoTheExitTriggersTheReturn) {
  AreaScene s;
  s.rt.StepFrames(2);
  s.Teleport(s.door);
  ASSERT_TRUE(s.rt.StepUntil([&] { return s.HomeLoaded(); }, 30));
  s.rt.StepFrames(3);
  // Uses the exit's trigger instead of calling TeleportBack, so the link between the exit and the
  // arrival component is covered too.
  s.Teleport(s.exitAt);
  ASSERT_TRUE(s.rt.StepUntil([&] { return !s.HomeLoaded(); }, 10));
  // A wider margin than in the previous return, since the player has had frames of physics after
  // being put back.
  EXPECT_LT(glm::distance(s.model->Node().Position(), s.door), 1.5f);
}

}  // namespace

namespace {

// The yard as the game builds it: a player without the gold presses buy and is told so.
TEST(HomeSceneTest, APlayerShortOfGoldPressesBuyAndIsToldSo) {
  testing_support::TempDir data;
  engine::Runtime rt;
  rt.Service<engine::render::Renderer>();
  Thornquill::Game::RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 1});
  rt.Scenes().Load("boot");
  rt.Scenes().Load("game");
  rt.StepFrames(5);
  // The tests move the first model under Player/Models. If the order of the models in the scene
  // changes, this picks a different one.
  auto& animal = rt.Scenes().Active()->Find("Player/Models")->Node().Child(0)->Owner();
  auto* door = rt.Scenes().Active()->Find("World/Entrance_home");
  ASSERT_NE(door, nullptr);
  animal.Node().SetPosition(door->Node().Position() + glm::vec3(0.f, 0.2f, 0.f));
  // Waits until the scene can be found, which may be before it has settled, so five more frames
  // follow before anything in it is used.
  ASSERT_TRUE(rt.StepUntil([&] { return rt.Scenes().Get("home") != nullptr; }, 120)) << "the door loads the home";
  rt.StepFrames(5);
  engine::Scene* home = rt.Scenes().Get("home");
  auto* wallet = Thornquill::Data::GameData::Instance()->moneyData;
  // Set through SetMoney, so anyone showing the amount is told. 10 is far below the bed's 500,
  // which makes the purchase sure to be refused.
  wallet->SetMoney(10);
  auto* plot = home->Find("HomeYard/Plot_improvementBed");
  ASSERT_NE(plot, nullptr);
  animal.Node().SetPosition(plot->Node().Position() + glm::vec3(0.f, 0.2f, 0.f));
  rt.StepFrames(10);
  auto* buy = home->Find("HomeCanvas/Offer/Buy");
  ASSERT_NE(buy, nullptr);
  // Checks the parents as well: the button may be active itself and still be invisible because the
  // offer around it is switched off.
  ASSERT_TRUE(buy->ActiveInHierarchy());
  ASSERT_TRUE(buy->FindComponent<engine::ui::Button>()->Click()) << "the button is usable whatever the money";
  rt.StepFrames(1);
  auto* line = home->Find("HomeCanvas/HomeMessage");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->FindComponent<engine::ui::Text>()->GetText(), "Not enough gold for Soft Bed");
  EXPECT_TRUE(line->ActiveSelf());
  // The refusal must leave both the wallet and the improvement as they were.
  EXPECT_EQ(wallet->Money(), 10);
  EXPECT_FALSE(Thornquill::Data::GameData::Instance()->homeData->FindImprovement("improvementBed")->bought);
  EXPECT_TRUE(buy->ActiveInHierarchy()) << "the offer stays open";
}

}  // namespace
