#include "thornquill/Game/Autoplay/AutoPlayer.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/locomotion/WaterVolume.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Button.h"
#include "engine/ui/ClickQueue.h"
#include "engine/ui/Text.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Data/Levels/LevelText.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/Animals/AnimalBot.h"
#include "thornquill/Game/Animals/AnimalBotBase.h"
#include "thornquill/Game/Animals/AnimalBotCoward.h"
#include "thornquill/Game/Animals/AnimalBotPeaceful.h"
#include "thornquill/Game/Animals/EatableBot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Flow/GameStateFinish.h"
#include "thornquill/Game/Food/Eatable.h"
#include "thornquill/Game/Food/FoodController.h"
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"
#include "thornquill/Game/Home/OnLevelTeleportBack.h"
#include "thornquill/Game/Home/WhenPlayerEnterAsyncLevelLoad.h"
#include "thornquill/Game/Interface/GameOverState.h"
#include "thornquill/Game/Items/CoinItem.h"
#include "thornquill/Game/Items/Destructible.h"
#include "thornquill/Game/Items/HealthPackItem.h"
#include "thornquill/Game/LevelUp/LevelUpMenu.h"
#include "thornquill/Game/MissionPieces/QuestCanvasInstantiate.h"
#include "thornquill/Game/MissionPieces/QuestItems.h"
#include "thornquill/Game/MissionPieces/QuestPieceUtils.h"
#include "thornquill/Game/Missions/QuestArrow.h"
#include "thornquill/Game/Missions/QuestController.h"
#include "thornquill/Game/Missions/QuestGUI.h"
#include "thornquill/Game/Missions/QuestGiver.h"
#include "thornquill/Game/Paths/Car.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Races/AutoRacer.h"
#include "thornquill/Game/Races/Follow.h"
#include "thornquill/Game/Spawning/BotControllerSpawnOnCertainLayer.h"
#include "thornquill/Skills/SkillData.h"

namespace Thornquill::Game {
namespace {
constexpr float kSeeItems = 35.f;
constexpr float kSeeProps = 20.f;
constexpr float kBiteReach = 1.15f;
constexpr float kGiveUpBiting = 4.f;  // seconds at one prop before trying something else
constexpr float kSeeAnimals = 30.f;
constexpr float kChaseRunaways = 8.f;
constexpr float kTakeOnHealthRatio = 2.f;  // the most an animal's health may be against its own maximum
constexpr float kForgetIgnored = 30.f;     // seconds before it tries what it gave up on again
constexpr float kAnimalReach = 1.05f;      // the bite reaches about a metre ahead
constexpr float kGiveUpFighting = 20.f;
constexpr float kNoBiteLands = 5.f;            // seconds at an animal without hurting it before it tries something else
constexpr float kFightWhenHealthAbove = 0.5f;  // share of maximum health
constexpr float kCarDanger = 9.f;
constexpr float kCarLane = 2.f;  // how far off a car's line of travel it is in its way
// A fight is taken on when it would cost less than this share of the health it has now.
constexpr float kAffordableLoss = 0.6f;
// Bites that miss (the animal moves, the bite is early): the player's bites land this much slower.
// A fight it cannot run from is taken on when it would cost less than this share.
constexpr float kSurvivableLoss = 0.9f;
// An angry animal this far beyond the reach of its bite is on it: a pursuer runs at twice
// its walking pace, so running only gets it bitten from behind; it turns and fights.
constexpr float kOnIt = 2.f;
constexpr float kBiteMisses = 1.f;
constexpr float kAnimalBiteEvery = 2.f;  // seconds between an animal's bites
constexpr float kFleeMargin = 6.f;       // kept beyond an angry animal's pursuit range
constexpr float kFleeStep = 15.f;        // how far away each flight point lies
constexpr float kSeeGivers = 200.f;      // how far it walks to a quest giver's marker
constexpr float kHuntAnimals = 60.f;     // how far it looks for the animals a hunt names
constexpr float kSeePoints = 40.f;       // how far it looks for points in a mission for points
constexpr float kPondClose = 20.f;       // near enough to a pond for its birds to show
constexpr float kClimbHeight = 1.5f;     // a target this far above is on something: jumped for
constexpr float kClimbReach = 7.f;       // from this close
constexpr float kDetour = 10.f;          // how far a way round a wall goes
constexpr float kDetourSeconds = 4.f;
constexpr float kHealBelow = 0.6f;        // share of maximum health under which food comes first
constexpr float kSeeFood = 60.f;          // how far it goes for food when hurt
constexpr float kStraightSeconds = 12.f;  // the longest it goes straight for a goal its walks do not reach
constexpr float kBlockedRadius = 2.f;     // how close a way may pass a spot where it got stuck
constexpr float kBlockedNear = 3.f;       // a spot this close is where it stands, not on the way
constexpr std::size_t kBlockedSpots = 24;
constexpr float kForgetBlocked = 90.f;  // seconds a spot where it got stuck is kept clear of
constexpr float kGoRound = 25.f;        // how far the points lie by which it goes round such spots
constexpr float kGoRoundSeconds = 12.f;
constexpr float kAtHome = 60.f;        // the yard's way back this close: it is at home
constexpr float kDoorClear = 3.f;      // how close its ways pass a door (walking in loads another scene)
constexpr float kRunAfter = 2.f;       // a runaway farther than this is run after
constexpr float kKnee = 0.4f;          // the height of the look ahead for a fence to hop
constexpr float kHopFrom = 1.4f;       // how far before a fence it jumps
constexpr float kGiveUpPicking = 3.f;  // seconds over an item that is not picked up
constexpr float kGiveUpChase = 12.f;   // seconds after one runaway before another
constexpr float kByTheWay = 8.f;
constexpr float kApproachWithin = 8.f;  // how far from a fenced-in goal the walk beside it may end       // how far it
                                        // turns aside on the way to a giver

float FlatDistance(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

// Whether the fight would be won at a cost it can afford: the animal's bites while the
// player's (about one a second, some missing) bring it down.
bool Winnable(const AnimalBotBase& bot, const CharacterStats& stats) {
  const float seconds = kBiteMisses * bot.CurrHealth() / std::max(0.1f, stats.Damage());
  const float loss = seconds / kAnimalBiteEvery * bot.maxDamageWithLevel;
  return loss < kAffordableLoss * stats.Health();
}

// Whether it would come through the fight at all (with a little health to spare).
bool Survivable(const AnimalBotBase& bot, const CharacterStats& stats) {
  const float seconds = kBiteMisses * bot.CurrHealth() / std::max(0.1f, stats.Damage());
  const float loss = seconds / kAnimalBiteEvery * bot.maxDamageWithLevel;
  return loss < kSurvivableLoss * stats.Health();
}

// An animal that chases and bites the player: the aggressive ones, and a peaceful one once hit.
bool Angry(const AnimalBotBase& bot) {
  if (dynamic_cast<const AnimalBot*>(&bot)) return true;
  if (auto* peaceful = dynamic_cast<const AnimalBotPeaceful*>(&bot)) return peaceful->currentAgressiveness;
  return false;
}

// How the summary names what made the player faint.
std::string FaintCause(const CharacterStats* stats) {
  if (!stats) return "something else";
  switch (stats->LastHit().kind) {
    case CharacterStats::HitSource::Kind::Animal:
      return stats->LastHit().animal.empty() ? "an animal" : stats->LastHit().animal;
    case CharacterStats::HitSource::Kind::Car:
      return "a car";
    case CharacterStats::HitSource::Kind::Other:
      break;
  }
  return "something else";
}
}  // namespace

namespace {
Data::Levels::QuestController* Quests() {
  GameState* hub = GameState::instance.Get();
  return hub ? hub->questController.Get() : nullptr;
}
bool ShownObject(const engine::Ref<engine::SceneObject>& o) { return o && o->ActiveInHierarchy(); }
// A click as a player's: made once the frame's components have run, where a replay of the
// session makes it again (engine/ui/ClickQueue.h). True when the button can be clicked.
bool Press(engine::ui::Button& button) { return engine::ui::ClickQueue::Get().Click(button); }
// Whether a spawner that puts its animals on the water hands out animals of this name.
bool LivesOnWater(const std::string& name) {
  for (auto* spawner : engine::Runtime::Current().FindAll<BotControllerSpawnOnCertainLayer>())
    for (const std::string& bot : spawner->botNames)
      if (bot.find(name) != std::string::npos) return true;
  return false;
}
// The missions it cannot play, by id: the throwing games (the minigame player does not aim
// a throw). On the balloon the stick steers the floating animal as on the ground, so the
// balloon mission is played like any point to reach.
constexpr std::array<std::string_view, 2> kCannotPlay = {"basketball", "football"};

// Whether a hunt names runaways one bite does not bring down: a runaway once bitten flees
// at three times its pace whenever the biter comes within its fear range, so it is never
// caught for the second bite. Judged by the animals of that name the scene holds (those
// out and those waiting in the pools), all of them runaways.
bool HuntForRunawaysItCannotCatch(const Data::Levels::Level& level, float bite) {
  const auto* kill = dynamic_cast<const Data::Levels::LevelKill*>(&level);
  if (!kill || !kill->needToKillSpecialName || kill->specialName.empty()) return false;
  int named = 0;
  for (const AnimalBotBase* bot : engine::Runtime::Current().FindAll<AnimalBotBase>(true)) {
    if (bot->Owner().Name().find(kill->specialName) == std::string::npos) continue;
    if (!dynamic_cast<const AnimalBotCoward*>(bot) || bot->health <= bite) return false;
    ++named;
  }
  return named > 0;
}

// Whether the offer on screen is one it cannot play: the mission whose description the
// window shows is one of those above, or a hunt for runaways it cannot catch.
bool OfferedCannotBePlayed(const Data::Levels::QuestController& quests, const Data::Levels::QuestGUIController& gui,
                           float bite) {
  const engine::ui::Text* text = gui.questText.Get();
  if (!text) return false;
  for (const Data::Levels::Level* level : quests.levels)
    if (level && Data::Levels::LevelText(level->description) == text->GetText() &&
        (std::find(kCannotPlay.begin(), kCannotPlay.end(), level->assetName) != kCannotPlay.end() ||
         HuntForRunawaysItCannotCatch(*level, bite)))
      return true;
  return false;
}

// The mission whose description the offer on screen shows, or nullptr.
const Data::Levels::Level* OfferedLevel(const Data::Levels::QuestController& quests,
                                        const Data::Levels::QuestGUIController& gui) {
  const engine::ui::Text* text = gui.questText.Get();
  if (!text) return nullptr;
  for (const Data::Levels::Level* level : quests.levels)
    if (level && Data::Levels::LevelText(level->description) == text->GetText()) return level;
  return nullptr;
}

// A mission's kind without its variant: a timed hunt for items or score is the same kind of
// play as the untimed one, as are items of several names.
std::string KindFamily(std::string kind) {
  for (std::string_view variant : {"MultipleKeys", "Time"})
    if (kind.ends_with(variant)) kind.resize(kind.size() - variant.size());
  return kind;
}

bool MissionRunning() {
  const Data::Levels::QuestController* quests = Quests();
  return quests && quests->currentQuest;
}

// The name of the animals the running mission hunts, empty when none runs that names one.
std::string HuntedName() {
  const Data::Levels::QuestController* quests = Quests();
  const auto* kill = quests ? dynamic_cast<const Data::Levels::LevelKill*>(quests->currentQuest) : nullptr;
  return kill && kill->needToKillSpecialName ? kill->specialName : std::string();
}
}  // namespace

void AutoPlayer::OnFirstFrame() {
  // A minigame's taps go through the input layer as a player's clicks do, so that a recorded
  // session holds them and replays the same game.
  miniGames_.throughInput = true;
  auto* hub = GameState::instance.Get();
  if (!hub) return;
  coinToken_ = hub->CoinPicked.Subscribe([this] { ++tally->coins; });
  killToken_ = hub->BotKill.Subscribe([this](const std::string& name) {
    ++tally->kills[name];
    engine::Log::Debug("autoplay: t {:.0f} killed {}", engine::Time::GameTime(), name);
  });
  hub_ = hub;
  // A mission that ends in a loss or a faint (the quest controller has already ended it).
  loseToken_ = hub->Lose.Subscribe([this] {
    engine::Log::Debug("autoplay: t {:.0f} lost the mission ({})", engine::Time::GameTime(), runningKind_);
    CountOutcome(false);
  });
  deadToken_ = hub->Dead.Subscribe([this] {
    ++tally->deaths;
    auto* h = GameState::instance.Get();
    tally->faintCauses.push_back(FaintCause(h ? h->player.Get() : nullptr));
    engine::Log::Debug("autoplay: t {:.0f} fainted ({}), mission {}", engine::Time::GameTime(),
                       tally->faintCauses.back(), runningKind_.empty() ? "none" : runningKind_);
    restartPending_ = true;
    CountOutcome(false);
  });
}

void AutoPlayer::OnDisabled() {
  auto& in = engine::input::Input::Get();
  in.SetVirtualAxis("Horizontal", 0.f);
  in.SetVirtualAxis("Vertical", 0.f);
  in.SetVirtualButton("Fire1", false);
  in.SetVirtualButton("Fire3", false);
  in.SetVirtualButton("Jump", false);
  if (auto* hub = GameState::instance.Get()) {
    hub->CoinPicked.Unsubscribe(coinToken_);
    hub->BotKill.Unsubscribe(killToken_);
    hub->Dead.Unsubscribe(deadToken_);
    hub->Lose.Unsubscribe(loseToken_);
  }
}

void AutoPlayer::ChooseTarget() {
  auto& rt = engine::Runtime::Current();
  const glm::vec3 here = animal->Node().Position();
  float best = kSeeItems;
  targetObject_.Reset();
  targetToBite_ = false;
  targetIsAnimal_ = false;
  auto consider = [&](engine::SceneComponent* c, float range, bool prop, bool animal = false) {
    if (!c || !c->IsActiveAndEnabled()) return;
    if (std::find(ignored_.begin(), ignored_.end(), &c->Owner()) != ignored_.end()) return;
    const float d = FlatDistance(c->Node().Position(), here);
    if (d < std::min(best, range)) {
      best = d;
      targetObject_ = &c->Owner();
      targetToBite_ = prop;
      targetIsAnimal_ = animal;
    }
  };
  // At home (a door on the way led in): out again by the yard's way back to the town.
  // The way back is set in the back of the house: it is walked up to from where the animal
  // arrived, out in the yard in front of it, not along the house's side.
  for (auto* out : rt.FindAll<OnLevelTeleportBack>())
    if (FlatDistance(out->Node().Position(), here) < kAtHome) {
      target_ = out->Node().Position();
      targetObject_ = &out->Owner();
      if (const auto* arrival = out->teleport.Get())
        if (FlatDistance(arrival->Node().Position(), here) > 2.5f && FlatDistance(target_, here) > 3.f) {
          target_ = arrival->Node().Position();
          targetObject_.Reset();
        }
      return;
    }
  // An angry animal on it that it would come through a fight with: fought before anything
  // else (walking off to food or a mission only gets it bitten from behind).
  if (AnimalBotBase* foe = FoeOnIt(here)) {
    targetObject_ = &foe->Owner();
    targetToBite_ = targetIsAnimal_ = true;
    target_ = foe->Node().Position();
    return;
  }
  auto* stats = GameState::instance ? GameState::instance->player.Get() : nullptr;
  const bool healthy = stats && stats->Health() > kFightWhenHealthAbove * stats->MaxHealth();
  // Hurt: health first (food, the bodies of the beaten, health packs), before any mission.
  if (stats && stats->Health() < kHealBelow * stats->MaxHealth()) {
    best = kSeeFood;
    for (auto* e : rt.FindAll<Eatable>()) consider(e, kSeeFood, false);
    for (auto* body : rt.FindAll<EatableBot>())
      if (body->dead) consider(body, kSeeFood, false);
    for (auto* h : rt.FindAll<HealthPackItem>()) consider(h, kSeeFood, false);
    if (targetObject_) {
      target_ = targetObject_->Node().Position();
      return;
    }
    best = kSeeItems;
  }
  if (ChooseMissionTarget(here)) return;
  // Without a mission a lit giver comes first, while it is healthy: only a coin or an angry
  // animal it can beat right by the way comes before.
  if (healthy && !MissionRunning()) {
    best = kByTheWay;
    for (auto* c : rt.FindAll<CoinItem>()) consider(c, kByTheWay, false);
    for (auto* bot : rt.FindAll<AnimalBotBase>())
      if (!bot->IsDead() && Angry(*bot) && Winnable(*bot, *stats)) consider(bot, kByTheWay, true, true);
    if (targetObject_) {
      target_ = targetObject_->Node().Position();
      return;
    }
    if (ChooseGiver(here)) return;
    best = kSeeItems;
  }
  // An animal close by is a fight, while it is healthy enough for one.
  if (stats && stats->Health() > kFightWhenHealthAbove * stats->MaxHealth()) {
    best = kSeeAnimals;
    // A body of one it has beaten comes first: a meal.
    for (auto* body : rt.FindAll<EatableBot>())
      if (body->dead) consider(body, kSeeAnimals, false);
    // On a hunt that names its animals, no new fight with others: those come to it.
    const bool hunting = !HuntedName().empty();
    for (auto* bot : rt.FindAll<AnimalBotBase>()) {
      if (bot->IsDead()) continue;
      if (hunting && !Angry(*bot)) continue;
      // Not one much stronger than itself or one that would cost too much, and a runaway
      // only when it is close.
      if (bot->MaxHealth() > kTakeOnHealthRatio * stats->MaxHealth()) continue;
      if (!dynamic_cast<AnimalBotCoward*>(bot) && !Winnable(*bot, *stats)) continue;
      consider(bot, dynamic_cast<AnimalBotCoward*>(bot) ? kChaseRunaways : kSeeAnimals, true, true);
    }
    if (targetObject_) {
      target_ = targetObject_->Node().Position();
      return;
    }
    best = kSeeItems;
  }
  for (auto* c : rt.FindAll<CoinItem>()) consider(c, kSeeItems, false);
  for (auto* e : rt.FindAll<Eatable>()) consider(e, kSeeItems, false);
  // The bodies of animals it has beaten are food too.
  for (auto* body : rt.FindAll<EatableBot>())
    if (body->dead) consider(body, kSeeItems, false);
  if (stats && stats->Health() < stats->MaxHealth())
    for (auto* h : rt.FindAll<HealthPackItem>()) consider(h, kSeeItems, false);
  // A prop close by is too tempting: bite it first.
  const float itemDistance = best;
  best = std::min(itemDistance, 8.f);
  for (auto* p : rt.FindAll<Destructible>())
    if (!p->destroyed && std::find(ignored_.begin(), ignored_.end(), &p->Owner()) == ignored_.end())
      consider(p, targetObject_ ? 8.f : kSeeProps, true);
  if (!targetToBite_) best = itemDistance;
  if (targetObject_) {
    target_ = targetObject_->Node().Position();
    return;
  }
  // Nothing in sight: a quest giver's marker, or somewhere else in the town.
  if (ChooseGiver(here)) return;
  auto& nav = engine::NavMesh::Get();
  for (int i = 0; i < 10; ++i) {
    const glm::vec2 r = rng_.InsideUnitCircle() * 45.f;
    if (auto p = nav.SamplePosition(here + glm::vec3(r.x, 0.f, r.y), 4.f)) {
      target_ = *p;
      return;
    }
  }
  target_ = here + glm::vec3(rng_.Range(-20.f, 20.f), 0.f, rng_.Range(-20.f, 20.f));
}

void AutoPlayer::OnFrame() {
  if (!animal) return;
  const float dt = engine::Time::DeltaTime();
  if (restartPending_ && TryAgain()) return;
  // A vehicle race (started by the minigame player below): follow its arrow.
  vehicles_.Step(Owner().OwnerScene());
  tally->vehiclesDriven += vehicles_.TakeNewDriven();
  tally->vehiclesWon += vehicles_.TakeNewWon();
  if (AnswerMissionWindows()) return;
  if (miniGames_.Step(Owner().OwnerScene())) return;  // a minigame runs: play it, leave the animal be
  if (dt <= 0.f) return;                              // paused
  if (PressDigButton()) return;
  const glm::vec3 here = animal->Node().Position();
  CountDistance(here);
  Rethink(here, dt);
  // In a race or a follow run, the course comes before coins, props and prey.
  const std::optional<AutoRaceStep> race = AutoRaceStepFor(here);
  if (race) {
    target_ = race->target;
    targetObject_.Reset();
    targetToBite_ = targetIsAnimal_ = false;
  }
  glm::vec3 away;
  const bool dodging = DodgeCars(here, away, race.has_value());
  // On a course the sprint is the way away from whatever comes after it: no turning aside.
  const bool fleeing = !dodging && !race && Flee(here, away, dt);
  if (dodging || fleeing) target_ = away;
  const Stick stick = Steer(here, dodging, fleeing, dt);
  if (race && !dodging && !fleeing) engine::input::Input::Get().SetVirtualButton("Fire3", race->sprint);
  Bite(stick, dodging || fleeing, dt);
  Eat();
  GetUnstuck(here, stick, dt);
  // Standing over something to pick up that does not come (a coin sunk in the pond): give up on it.
  atTargetClock_ = targetObject_ && !targetToBite_ && stick.dist < 1.f ? atTargetClock_ + dt : 0.f;
  if (atTargetClock_ > kGiveUpPicking) {
    ignored_.emplace_back(targetObject_.Get());
    targetObject_.Reset();
    rethink_ = 0.f;
    atTargetClock_ = 0.f;
  }
  // A point up on a roof, close by: jump for it (the mission's super jump carries it up).
  // Climbing out of somewhere its walks do not lead out of: a hop over the fence just ahead.
  bool fenceAhead = false;
  if (straightClock_ > 0.f) {
    glm::vec3 fwd = animal->Node().Forward();
    fwd.y = 0.f;
    if (glm::length(fwd) > 1e-4f)
      fenceAhead =
          engine::PhysicsWorld::Get()
              .Raycast(here + glm::vec3(0.f, kKnee, 0.f), glm::normalize(fwd), kHopFrom, Data::Levels::SolidLayers())
              .has_value();
  }
  const bool above =
      ((target_.y - here.y > kClimbHeight && stick.dist < kClimbReach) || fenceAhead) && !dodging && !fleeing;
  climbClock_ -= dt;
  if (above && climbClock_ <= 0.f) {
    jumpClock_ = 0.2f;
    climbClock_ = 1.5f;
    ++tally->jumps;
  }
  jumpClock_ -= dt;
  engine::input::Input::Get().SetVirtualButton("Jump", jumpClock_ > 0.f);
}

bool AutoPlayer::AnswerMissionWindows() {
  // A level gained: close its panel once it lets itself be closed.
  if (LevelUpMenu* levelUp = engine::Runtime::Current().FindFirst<LevelUpMenu>();
      levelUp && ShownObject(levelUp->lvlUpMenu)) {
    if (levelUp->canClose && levelUp->close && Press(*levelUp->close)) return true;
    return false;
  }
  Data::Levels::QuestController* quests = Quests();
  if (!quests) return false;
  if (const Data::Levels::Level* quest = quests->currentQuest) {
    if (justAccepted_)
      engine::Log::Debug("autoplay: t {:.0f} took the mission {} ({})", engine::Time::GameTime(), quest->assetName,
                         quest->kind);
    justAccepted_ = false;
    runningKind_ = quest->kind;
    runningId_ = quest->assetName;
    // A follow run is a mission to reach a point whose leader the scene holds.
    if (runningKind_ == "LevelRace" || runningKind_ == "LevelRaceTime")
      runningGroup_ = &tally->races;
    else if (runningKind_ == "LevelMiniGame")
      runningGroup_ = &tally->miniGames;
    else if (!engine::Runtime::Current().FindAll<Data::Levels::FollowQuest>().empty())
      runningGroup_ = &tally->followRuns;
  }
  Data::Levels::QuestGUIController* gui = quests->questGUI.Get();
  if (!gui) return false;
  // An offer: take it, unless the offer's text is that of a mission it cannot play.
  const CharacterStats* stats = GameState::instance ? GameState::instance->player.Get() : nullptr;
  if (ShownObject(gui->questProposalWindow) && OfferedCannotBePlayed(*quests, *gui, stats ? stats->Damage() : 0.f) &&
      gui->cancelButton && Press(*gui->cancelButton)) {
    engine::Log::Debug("autoplay: said not now to a mission it cannot play");
    // Not straight back to the same giver: another one next.
    if (Data::Levels::QuestGiver* giver = quests->currentQuestGiver.Get()) ignored_.emplace_back(&giver->Owner());
    targetObject_.Reset();
    rethink_ = 0.f;
    return true;
  }
  // A kind of mission it has won already waits while other kinds are about: it says not now
  // to a few such offers in a row before it takes one again, so a session plays every kind.
  if (ShownObject(gui->questProposalWindow) && repeatsDeclined_ < kRepeatsDeclined) {
    const Data::Levels::Level* offered = OfferedLevel(*quests, *gui);
    if (offered && wonFamilies_.contains(KindFamily(offered->kind)) && gui->cancelButton && Press(*gui->cancelButton)) {
      ++repeatsDeclined_;
      engine::Log::Debug("autoplay: t {:.0f} said not now to {}: won that kind already", engine::Time::GameTime(),
                         offered->assetName);
      if (Data::Levels::QuestGiver* giver = quests->currentQuestGiver.Get()) ignored_.emplace_back(&giver->Owner());
      targetObject_.Reset();
      rethink_ = 0.f;
      return true;
    }
  }
  if (ShownObject(gui->questProposalWindow) && gui->acceptButton && Press(*gui->acceptButton)) {
    repeatsDeclined_ = 0;
    runningKind_.clear();
    justAccepted_ = true;  // the mission starts once the click is made, at the end of the frame
    rethink_ = 0.f;
    return true;
  }
  // Won: collect the reward and play on.
  if (GameStateFinish* win = gui->winMenu.Get(); win && win->Shown() && ShownObject(win->winMenu)) {
    if (win->resumeButton && Press(*win->resumeButton)) {
      engine::Log::Debug("autoplay: t {:.0f} won the mission ({})", engine::Time::GameTime(), runningKind_);
      wonFamilies_.insert(KindFamily(runningKind_));
      CountOutcome(true);
      rethink_ = 0.f;
      return true;
    }
    return false;
  }
  // Lost (already counted): play on.
  if (Data::Levels::QuestLoseGUIController* lose = gui->loseGUIController.Get();
      lose && ShownObject(lose->loseGUIwindow) && lose->continueButton && Press(*lose->continueButton))
    return true;
  return false;
}

void AutoPlayer::CountOutcome(bool won) {
  if (!runningKind_.empty()) ++(won ? tally->missionsWon : tally->missionsLost)[runningKind_];
  if (runningGroup_ && !runningId_.empty())
    ++((*runningGroup_)[runningId_].*(won ? &Tally::Outcomes::won : &Tally::Outcomes::lost));
  tally->longestKick = std::max(tally->longestKick, miniGames_.LongestKick());
  runningKind_.clear();
  runningId_.clear();
  runningGroup_ = nullptr;
}

bool AutoPlayer::ChooseMissionTarget(const glm::vec3& here) {
  Data::Levels::QuestController* quests = Quests();
  Data::Levels::Level* quest = quests ? quests->currentQuest : nullptr;
  if (!quest) return false;
  auto& rt = engine::Runtime::Current();
  auto* stats = GameState::instance ? GameState::instance->player.Get() : nullptr;
  const bool healthy = stats && stats->Health() > kFightWhenHealthAbove * stats->MaxHealth();
  float best = kSeeItems;
  auto take = [&](engine::SceneComponent* c, bool bite, bool isAnimal, float range) {
    if (!c || !c->IsActiveAndEnabled()) return;
    if (std::find(ignored_.begin(), ignored_.end(), &c->Owner()) != ignored_.end()) return;
    const float d = FlatDistance(c->Node().Position(), here);
    if (d >= std::min(best, range)) return;
    best = d;
    targetObject_ = &c->Owner();
    targetToBite_ = bite;
    targetIsAnimal_ = isAnimal;
  };
  // The animals it would beat at a cost it can afford (`named`: only those whose name has it).
  auto hunt = [&](float range, const std::string& named) {
    if (!healthy) return;
    for (auto* bot : rt.FindAll<AnimalBotBase>()) {
      if (bot->IsDead()) continue;
      if (!named.empty() && bot->Owner().Name().find(named) == std::string::npos) continue;
      if (bot->MaxHealth() > kTakeOnHealthRatio * stats->MaxHealth() || !Winnable(*bot, *stats)) continue;
      take(bot, true, true, dynamic_cast<AnimalBotCoward*>(bot) && named.empty() ? kChaseRunaways : range);
    }
  };
  if (auto* kill = dynamic_cast<Data::Levels::LevelKill*>(quest)) {
    // The animals it names, looked for farther than in a roam.
    best = kHuntAnimals;
    const std::string named = kill->needToKillSpecialName ? kill->specialName : std::string();
    hunt(kHuntAnimals, named);
    if (!targetObject_ && healthy && (named.empty() || LivesOnWater(named))) {
      // None in sight: to the nearest pond's shore, where the water birds are (those it
      // hunts, or any animal for a hunt that names none).
      float nearest = std::numeric_limits<float>::max();
      for (auto* water : rt.FindAll<engine::WaterVolume>())
        if (const float d = FlatDistance(water->Node().Position(), here); d < nearest && d > kPondClose) {
          nearest = d;
          target_ = water->Node().Position();
        }
      return nearest < std::numeric_limits<float>::max();
    }
    if (!targetObject_) return false;
  } else if (dynamic_cast<Data::Levels::LevelCollectCoins*>(quest)) {
    best = 2.f * kSeeItems;
    for (auto* c : rt.FindAll<CoinItem>()) take(c, false, false, 2.f * kSeeItems);
  } else if (dynamic_cast<Data::Levels::LevelScores*>(quest) || dynamic_cast<Data::Levels::LevelDestruction*>(quest)) {
    // Points: props to knock (3 each, and no danger), coins, and the fights it would win.
    best = kSeePoints;
    for (auto* p : rt.FindAll<Destructible>())
      if (!p->destroyed) take(p, true, false, kSeePoints);
    for (auto* c : rt.FindAll<CoinItem>()) take(c, false, false, kSeePoints);
    hunt(kSeeAnimals, {});
    if (!targetObject_) return false;
  }
  if (targetObject_) {
    target_ = targetObject_->Node().Position();
    return true;
  }
  // The rest: where the quest arrow points (an item, a point to reach); what is there is
  // picked up by walking onto it or bitten when it is a prop.
  Data::Levels::QuestArrow* arrow = quests->questArrow.Get();
  if (engine::SceneNode* at = arrow && arrow->hasTargets ? arrow->currentTarget.Get() : nullptr) {
    target_ = at->Position();
    best = 3.f;
    for (auto* p : rt.FindAll<Destructible>())
      if (!p->destroyed && FlatDistance(p->Node().Position(), target_) < 3.f) take(p, true, false, 3.f);
    if (targetObject_) target_ = targetObject_->Node().Position();
    return true;
  }
  // No arrow to follow: a dig spot the mission laid out (what is dug up there counts too),
  // walked onto to dig.
  best = kSeeGivers;
  for (auto* spot : rt.FindAll<Data::Levels::QuestOnTriggerActivateObject>())
    if (spot->canvas) take(spot, false, false, kSeeGivers);
  if (targetObject_) {
    target_ = targetObject_->Node().Position();
    return true;
  }
  return false;
}

bool AutoPlayer::PressDigButton() {
  // A dig spot's button shows while the animal stands on the spot: press it once each time.
  Data::Levels::QuestCanvasInstantiate* shown = nullptr;
  for (auto* canvas : engine::Runtime::Current().FindAll<Data::Levels::QuestCanvasInstantiate>())
    if (canvas->Owner().ActiveInHierarchy() && canvas->button && canvas->button->Owner().ActiveInHierarchy())
      shown = canvas;
  if (!shown) {
    pressedCanvas_.Reset();
    return false;
  }
  if (pressedCanvas_.Get() == &shown->Owner()) return false;
  pressedCanvas_ = &shown->Owner();
  if (!Press(*shown->button)) return false;
  ++tally->digs;
  // Dug there: on to the rest.
  if (targetObject_ && targetObject_->FindComponent<Data::Levels::QuestOnTriggerActivateObject>()) {
    ignored_.emplace_back(targetObject_.Get());
    targetObject_.Reset();
  }
  rethink_ = 0.f;
  return true;
}

bool AutoPlayer::ChooseGiver(const glm::vec3& here) {
  Data::Levels::QuestController* quests = Quests();
  if (!quests || quests->currentQuest) return false;
  float best = kSeeGivers;
  bool found = false;
  for (auto& ref : quests->questGivers) {
    Data::Levels::QuestGiver* g = ref.Get();
    if (!g || !g->Active() || !g->Owner().ActiveInHierarchy()) continue;
    if (std::find(ignored_.begin(), ignored_.end(), &g->Owner()) != ignored_.end()) continue;
    const float d = FlatDistance(g->Node().Position(), here);
    if (d < best) {
      best = d;
      target_ = g->Node().Position();
      // Walked right up to: the offer comes when the animal steps into the giver.
      targetObject_ = &g->Owner();
      found = true;
    }
  }
  return found;
}

bool AutoPlayer::TryAgain() {
  // Fainted: try again, as a player would on the game-over screen.
  for (auto* over : engine::Runtime::Current().FindAll<GameOverState>())
    if (over->restartButton && Press(*over->restartButton)) {
      restartPending_ = false;
      return true;
    }
  return false;
}

void AutoPlayer::CountDistance(const glm::vec3& here) {
  // (A door or a teleport moves the animal far in one frame: that is no walk.)
  if (haveLast_ && FlatDistance(here, last_) < 2.f) tally->distance += FlatDistance(here, last_);
  last_ = here;
  haveLast_ = true;
}

void AutoPlayer::Rethink(const glm::vec3& here, float dt) {
  // What it gave up on may be reachable from elsewhere, and the pool hands its objects out again.
  // A spot where it got stuck may have been a crowd or a wreck in the way: tried again later.
  for (Blocked& spot : blocked_) spot.left -= dt;
  std::erase_if(blocked_, [](const Blocked& spot) { return spot.left <= 0.f; });
  forgetClock_ += dt;
  if (forgetClock_ > kForgetIgnored) {
    ignored_.clear();
    forgetClock_ = 0.f;
  }
  rethink_ -= dt;
  if (rethink_ <= 0.f || (targetObject_ && !targetObject_->ActiveInHierarchy()) ||
      (!targetObject_ && FlatDistance(here, target_) < 2.f)) {
    ChooseTarget();
    rethink_ = 1.f;
    // The cars about: looked up with each rethink, watched every frame.
    cars_.clear();
    for (auto* car : engine::Runtime::Current().FindAll<Car>()) cars_.emplace_back(car);
  }
  if (targetObject_) target_ = targetObject_->Node().Position();
  if (detourClock_ > 0.f) {
    detourClock_ -= dt;
    if (FlatDistance(here, detour_) < 1.5f) detourClock_ = 0.f;
    target_ = detour_;
  }
  if (targetIsAnimal_)
    if (auto* bot = targetObject_ ? targetObject_->FindComponent<AnimalBotBase>() : nullptr; !bot || bot->IsDead()) {
      // Won (or it went away): look for its body next.
      targetObject_.Reset();
      targetToBite_ = targetIsAnimal_ = false;
      ChooseTarget();
    }
}

AutoPlayer::Stick AutoPlayer::Steer(const glm::vec3& here, bool dodging, bool fleeing, float dt) {
  // Turn toward the next corner of the way there, go forward when roughly facing it.
  auto& in = engine::input::Input::Get();
  Stick stick;
  stick.reach = targetIsAnimal_ ? kAnimalReach : kBiteReach;
  stick.biteFrom = stick.reach;
  // An animal's body stands out in front of it: the bite lands on it from farther off than
  // its middle, by as much as half its length when it faces the player to bite.
  if (targetIsAnimal_ && targetObject_)
    if (const auto* box = targetObject_->FindComponent<engine::BoxCollider>())
      stick.biteFrom += 0.5f * std::max(box->Size().x, box->Size().z);
  const glm::vec3 fwd = animal->Node().Forward();
  stick.dist = FlatDistance(target_, here);
  const bool climbing = target_.y - here.y > kClimbHeight && stick.dist < kClimbReach;
  if (straightClock_ > 0.f) {
    straightClock_ -= dt;
    straightFor_ += dt;
  }
  const bool straight = climbing || straightClock_ > 0.f;
  const glm::vec3 way = dodging || straight ? target_ : Waypoint(here, target_, dt);
  const glm::vec2 to(way.x - here.x, way.z - here.z);
  float turn = 0.f;
  if (stick.dist > 0.3f) {
    const float want = std::atan2(to.x, to.y), have = std::atan2(fwd.x, fwd.z);
    // Into [-π, π] by whole turns: the difference of two atan2 results is at most one turn
    // out, and taking off a turn is exact there (WrapRadians's fmod would round the angle).
    float a = want - have;
    while (a > engine::math::kPi) a -= engine::math::kTwoPi;
    while (a < -engine::math::kPi) a += engine::math::kTwoPi;
    // Small turns would fall inside the stick's dead zone: turn firmly or not at all.
    turn = std::abs(a) < 0.08f ? 0.f : std::copysign(std::clamp(std::abs(a) / 0.7f, 0.45f, 1.f), a);
    stick.ahead = std::abs(a) < 1.2f ? 1.f : 0.25f;
    if (!dodging && targetToBite_ && stick.dist < stick.reach)
      stick.ahead = 0.f;
    else if (!dodging && targetToBite_ && stick.dist < (targetIsAnimal_ ? stick.biteFrom + 0.5f : 3.f))
      stick.ahead = std::min(stick.ahead, 0.35f);  // walk up to it (an animal walking off is caught up with first)
  }
  auto* stats = GameState::instance ? GameState::instance->player.Get() : nullptr;
  const bool rested = stats && stats->Energy() > 0.5f * stats->MaxEnergy();
  in.SetVirtualAxis("Horizontal", turn);
  in.SetVirtualAxis("Vertical", stick.ahead);
  // Running away does not wait for the energy to come back.
  // An animal on the run is caught running.
  const bool chasing = targetIsAnimal_ && stick.dist > kRunAfter && targetObject_ &&
                       targetObject_->FindComponent<AnimalBotCoward>() != nullptr;
  // One that keeps running away is let go for another (one cornered somewhere, maybe).
  chaseClock_ = chasing ? chaseClock_ + dt : 0.f;
  if (chaseClock_ > kGiveUpChase) {
    ignored_.emplace_back(targetObject_.Get());
    targetObject_.Reset();
    targetToBite_ = targetIsAnimal_ = false;
    rethink_ = 0.f;
    chaseClock_ = 0.f;
  }
  in.SetVirtualButton("Fire3", ((stick.dist > 15.f || dodging || chasing || straightClock_ > 0.f) && rested) ||
                                   (fleeing && stats && stats->Energy() > 0.f));
  return stick;
}

void AutoPlayer::Bite(const Stick& stick, bool dodging, float dt) {
  // Bite the prop or animal in front of it (press, let go, press again).
  auto& in = engine::input::Input::Get();
  const bool atTarget = !dodging && targetToBite_ && stick.dist < stick.biteFrom;
  if (!atTarget) {
    in.SetVirtualButton("Fire1", false);
    biteFrames_ = 0;
    biteClock_ = 0.f;
    return;
  }
  biteClock_ += dt;
  if (biteClock_ > (targetIsAnimal_ ? kGiveUpFighting : kGiveUpBiting) && targetObject_) {
    ignored_.emplace_back(targetObject_.Get());
    targetObject_.Reset();
    rethink_ = 0.f;
  }
  if (biteFrames_ % 20 == 0) {
    in.SetVirtualButton("Fire1", true);
    ++tally->bites;
  } else if (biteFrames_ % 20 == 3) {
    in.SetVirtualButton("Fire1", false);
  }
  ++biteFrames_;
  if (targetObject_)
    if (auto* d = targetObject_->FindComponent<Destructible>(); d && d->destroyed) {
      ++tally->propsKnocked;
      targetObject_.Reset();
      rethink_ = 0.f;
    }
}

void AutoPlayer::Eat() {
  // Whatever the food controller offers.
  if (auto* hub = GameState::instance.Get(); hub && hub->foodController && !hub->foodController->eatables.empty()) {
    if (hub->foodController->eatFoodBtn && Press(*hub->foodController->eatFoodBtn)) ++tally->meals;
  }
}

void AutoPlayer::GetUnstuck(const glm::vec3& here, const Stick& stick, float dt) {
  // Stuck against something: jump, then try elsewhere. Pressed against an animal it bites,
  // standing still is the fight: stuck is when its bites stop landing (a fence between).
  const float ahead = stick.ahead;
  auto* bot = targetIsAnimal_ && targetObject_ ? targetObject_->FindComponent<AnimalBotBase>() : nullptr;
  if (bot && stick.dist < stick.biteFrom + 0.5f) {
    stuckFrom_ = here;
    stuckClock_ = 0.f;
    if (fought_.Get() != &bot->Owner() || bot->CurrHealth() < foughtHealth_) {
      fought_ = &bot->Owner();
      foughtHealth_ = bot->CurrHealth();
      noBiteClock_ = 0.f;
    }
    noBiteClock_ += dt;
    if (noBiteClock_ > kNoBiteLands) {
      ignored_.emplace_back(targetObject_.Get());
      targetObject_.Reset();
      targetToBite_ = targetIsAnimal_ = false;
      fought_.Reset();
      path_.clear();
      ChooseTarget();
    }
    return;
  }
  stuckClock_ += dt;
  if (stuckClock_ > 3.f) {
    if (FlatDistance(here, stuckFrom_) < 1.f && ahead > 0.f) {
      jumpClock_ = 0.2f;
      ++tally->jumps;
      // Somewhere its walks lead through but the body does not pass: kept clear of from now on.
      if (blocked_.size() >= kBlockedSpots) blocked_.erase(blocked_.begin());
      blocked_.push_back({here, kForgetBlocked});
      // Against a wall on the way to a point or a giver (the walks to the next one may well
      // lead through the same gap): a few steps off first, from where the way round it is
      // looked for.
      if (!targetObject_ || targetObject_->FindComponent<Data::Levels::QuestGiver>()) {
        const glm::vec2 r = rng_.InsideUnitCircle() * kDetour;
        if (auto p = engine::NavMesh::Get().SamplePosition(here + glm::vec3(r.x, 0.f, r.y), 4.f)) {
          detour_ = *p;
          detourClock_ = kDetourSeconds;
        }
      }
      // Whatever it was after is out of reach from here.
      if (targetObject_) ignored_.emplace_back(targetObject_.Get());
      targetObject_.Reset();
      path_.clear();
      ChooseTarget();
    }
    stuckFrom_ = here;
    stuckClock_ = 0.f;
  }
}

glm::vec3 AutoPlayer::Waypoint(const glm::vec3& here, const glm::vec3& goal, float dt) {
  pathAge_ += dt;
  // A new goal, a goal that moved (an animal on the run) or an old path: ask again.
  if (FlatDistance(goal, pathGoal_) > 2.f) straightFor_ = 0.f;
  if (path_.empty() || pathAge_ > 1.f || FlatDistance(goal, pathGoal_) > 2.f) {
    path_.clear();
    corner_ = 0;
    pathAge_ = 0.f;
    pathGoal_ = goal;
    towardApproach_ = false;
    auto& nav = engine::NavMesh::Get();
    const auto status = nav.IsBuilt() ? nav.CalculatePath(here, goal, path_) : engine::NavPathStatus::Invalid;
    if (status == engine::NavPathStatus::Invalid) path_.clear();
    if (status == engine::NavPathStatus::Partial && !path_.empty() && FlatDistance(path_.back(), goal) > 1.5f) {
      // Something to pick up or bite that no walk leads to (behind a garden's fence): not
      // worth climbing in for; something else.
      if (targetObject_ && !targetObject_->FindComponent<Data::Levels::QuestGiver>()) {
        ignored_.emplace_back(targetObject_.Get());
        targetObject_.Reset();
        rethink_ = 0.f;
        return path_.back();
      }
      // A point behind a fence no walk leads through (an item in a garden): to the walks'
      // nearest point beside it, then straight in as below.
      if (FlatDistance(approachGoal_, goal) > 2.f) {
        approachGoal_ = goal;
        haveApproach_ = FindApproach(here, goal, approach_);
      }
      const bool atApproach = haveApproach_ && FlatDistance(approach_, here) < 1.5f;
      if (haveApproach_ && !atApproach && FlatDistance(path_.back(), here) >= 1.5f) {
        std::vector<glm::vec3> way;
        if (nav.CalculatePath(here, approach_, way) == engine::NavPathStatus::Complete && !way.empty()) {
          path_ = std::move(way);
          towardApproach_ = true;
        }
      }
      // Shut in (a garden it jumped into, whose walks do not lead out), or beside the fence of
      // one it goes into: straight for the goal for a while, jumping what stands in the way,
      // as a player climbs over.
      if (!towardApproach_) {
        if ((FlatDistance(path_.back(), here) < 1.5f || atApproach) && straightFor_ < kStraightSeconds) {
          straightClock_ = 1.f;
          return goal;
        }
        if (FlatDistance(path_.back(), here) < 1.5f && targetObject_) {
          ignored_.emplace_back(targetObject_.Get());
          targetObject_.Reset();
          rethink_ = 0.f;
        }
        return path_.back();
      }
    }
  }
  if (pathAge_ == 0.f && detourClock_ <= 0.f && PassesBlocked(path_, here)) GoRoundBlocked(here, goal);
  while (corner_ < path_.size() && FlatDistance(path_[corner_], here) < 1.f) ++corner_;
  // The last corner is the point of the surface nearest the goal: the goal itself is better.
  if (corner_ + 1 >= path_.size()) return ThroughGate(here, goal, towardApproach_ ? approach_ : goal);
  return ThroughGate(here, goal, path_[corner_]);
}

void AutoPlayer::FindGardens() {
  gardensFound_ = true;
  gardens_.clear();
  // A garden's fence (or hedge) runs: boxes along their length, the gate a gap in one side.
  // (In the order the scene holds the gardens, not their addresses: the same seed plays alike.)
  std::vector<std::pair<const engine::SceneNode*, std::vector<std::pair<glm::vec2, glm::vec2>>>> runs;
  for (auto* box : engine::Runtime::Current().FindAll<engine::BoxCollider>()) {
    const engine::SceneObject& o = box->Owner();
    const engine::SceneNode* garden = o.Node().Parent();
    if ((o.Name() != "Fence" && o.Name() != "Hedge") || !garden || garden->Owner().Name() != "Garden") continue;
    const glm::vec3 mid = o.Node().Position(), along = o.Node().Forward() * (0.5f * box->Size().z);
    auto it = std::find_if(runs.begin(), runs.end(), [&](const auto& r) { return r.first == garden; });
    if (it == runs.end()) it = runs.insert(runs.end(), {garden, {}});
    it->second.push_back({glm::vec2(mid.x - along.x, mid.z - along.z), glm::vec2(mid.x + along.x, mid.z + along.z)});
  }
  for (const auto& [node, fence] : runs) {
    Garden g;
    g.min = g.max = fence.front().first;
    for (const auto& [a, b] : fence) {
      g.min = glm::min(g.min, glm::min(a, b));
      g.max = glm::max(g.max, glm::max(a, b));
    }
    // The widest gap along a side: the gate.
    const std::array<std::pair<int, float>, 4> sides{
        {{0, g.min.x}, {0, g.max.x}, {1, g.min.y}, {1, g.max.y}}};  // (the axis across it, where it runs)
    for (const auto& [axis, at] : sides) {
      const int length = 1 - axis;
      std::vector<std::pair<float, float>> covered;
      for (const auto& [a, b] : fence)
        if (std::abs(a[axis] - at) < 0.3f && std::abs(b[axis] - at) < 0.3f)
          covered.push_back({std::min(a[length], b[length]), std::max(a[length], b[length])});
      std::sort(covered.begin(), covered.end());
      float reached = g.min[length];
      covered.push_back({g.max[length], g.max[length]});
      for (const auto& [from, to] : covered) {
        if (from - reached > 2.f * g.gateHalf) {
          g.gateHalf = 0.5f * (from - reached);
          g.gate[axis] = at;
          g.gate[length] = 0.5f * (from + reached);
          g.out = glm::vec2(0.f);
          g.out[axis] = at == g.min[axis] ? -1.f : 1.f;
        }
        reached = std::max(reached, to);
      }
    }
    if (g.gateHalf > 0.f && g.max.x - g.min.x > 2.f && g.max.y - g.min.y > 2.f) gardens_.push_back(g);
  }
}

glm::vec3 AutoPlayer::ThroughGate(const glm::vec3& here, const glm::vec3& goal, const glm::vec3& next) {
  if (!gardensFound_) FindGardens();
  for (const Garden& g : gardens_) {
    const bool leaving = g.Inside(here) && !g.Inside(goal), entering = !g.Inside(here) && g.Inside(goal);
    if (!leaving && !entering) continue;
    // Lined up with the gate, close by: through it; otherwise to the gate first.
    const glm::vec2 rel = glm::vec2(here.x, here.z) - g.gate;
    const float across = glm::dot(rel, g.out), along = glm::dot(rel, glm::vec2(g.out.y, -g.out.x));
    const bool inGateway = std::abs(along) < std::max(0.2f, g.gateHalf - 0.5f) && std::abs(across) < 2.f;
    const float side = (leaving ? 1.f : -1.f) * (inGateway ? 2.f : -1.5f);
    const glm::vec2 p = g.gate + g.out * side;
    return {p.x, here.y, p.y};
  }
  return next;
}

bool AutoPlayer::FindApproach(const glm::vec3& here, const glm::vec3& goal, glm::vec3& at) const {
  // The nearest point to the goal, in rings around it, that a whole walk from here leads to.
  auto& nav = engine::NavMesh::Get();
  std::vector<glm::vec3> way;
  for (const float radius : {2.f, 3.5f, 5.f, 7.f}) {
    float best = std::numeric_limits<float>::max();
    for (int i = 0; i < 12; ++i) {
      const float a = engine::math::kTwoPi * static_cast<float>(i) / 12.f;
      const auto p = nav.SamplePosition(goal + glm::vec3(std::cos(a), 0.f, std::sin(a)) * radius, 1.5f);
      if (!p || FlatDistance(*p, goal) > kApproachWithin || FlatDistance(*p, goal) >= best) continue;
      if (nav.CalculatePath(here, *p, way) != engine::NavPathStatus::Complete || way.empty() ||
          FlatDistance(way.back(), *p) > 0.5f)
        continue;
      best = FlatDistance(*p, goal);
      at = *p;
    }
    if (best < std::numeric_limits<float>::max()) return true;
  }
  return false;
}

bool AutoPlayer::PassesBlocked(const std::vector<glm::vec3>& path, const glm::vec3& here) const {
  auto passes = [&](const glm::vec3& spot, float radius) {
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
      const glm::vec2 a(path[i].x, path[i].z), b(path[i + 1].x, path[i + 1].z);
      const glm::vec2 p(spot.x, spot.z), ab = b - a;
      const float len2 = glm::dot(ab, ab);
      const float u = len2 > 1e-6f ? std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f) : 0.f;
      if (glm::length(a + u * ab - p) < radius) return true;
    }
    return false;
  };
  for (const Blocked& spot : blocked_)
    if (FlatDistance(spot.at, here) >= kBlockedNear && passes(spot.at, kBlockedRadius)) return true;
  for (auto* door : engine::Runtime::Current().FindAll<WhenPlayerEnterAsyncLevelLoad>())
    if (passes(door->Node().Position(), kDoorClear)) return true;
  return false;
}

void AutoPlayer::GoRoundBlocked(const glm::vec3& here, const glm::vec3& goal) {
  // The shortest way by a point around it whose walks there and on keep clear of the spots.
  auto& nav = engine::NavMesh::Get();
  std::vector<glm::vec3> there, on;
  float best = std::numeric_limits<float>::max();
  for (int i = 0; i < 8; ++i) {
    const float a = engine::math::kTwoPi * static_cast<float>(i) / 8.f;
    const auto p = nav.SamplePosition(here + glm::vec3(std::cos(a), 0.f, std::sin(a)) * kGoRound, 4.f);
    if (!p || nav.CalculatePath(here, *p, there) != engine::NavPathStatus::Complete || PassesBlocked(there, here))
      continue;
    if (nav.CalculatePath(*p, goal, on) == engine::NavPathStatus::Invalid || PassesBlocked(on, here)) continue;
    float length = 0.f;
    for (const auto* way : {&there, &on})
      for (std::size_t k = 0; k + 1 < way->size(); ++k) length += FlatDistance((*way)[k], (*way)[k + 1]);
    if (length < best) {
      best = length;
      detour_ = *p;
    }
  }
  if (best < std::numeric_limits<float>::max()) detourClock_ = kGoRoundSeconds;
}

bool AutoPlayer::Flee(const glm::vec3& here, glm::vec3& away, float dt) {
  auto* stats = GameState::instance ? GameState::instance->player.Get() : nullptr;
  if (!stats) return false;
  // One on it that it would come through: turned on, not run from.
  if (AnimalBotBase* foe = FoeOnIt(here)) {
    if (fleeing_ || targetObject_.Get() != &foe->Owner()) rethink_ = 1.f;
    targetObject_ = &foe->Owner();
    targetToBite_ = targetIsAnimal_ = true;
    target_ = foe->Node().Position();
    detourClock_ = 0.f;  // no way round anything: it is right here
    fleeing_ = false;
    return false;
  }
  const bool weak = stats->Health() <= kFightWhenHealthAbove * stats->MaxHealth();
  // Away from every angry animal close enough to come after it that it cannot take on.
  glm::vec2 from(0.f);
  for (auto* bot : engine::Runtime::Current().FindAll<AnimalBotBase>()) {
    if (!bot->IsActiveAndEnabled() || bot->IsDead() || !Angry(*bot)) continue;
    const glm::vec3 at = bot->Node().Position();
    const float d = FlatDistance(at, here);
    if (d > bot->pursueRangeDist + kFleeMargin) continue;
    if (!weak && Winnable(*bot, *stats)) continue;
    const glm::vec2 toMe(here.x - at.x, here.z - at.z);
    from += (d > 0.01f ? toMe / d : glm::vec2(1.f, 0.f)) / std::max(d, 1.f);
    // Not the one to bite now.
    if (targetObject_.Get() == &bot->Owner()) {
      targetObject_.Reset();
      targetToBite_ = targetIsAnimal_ = false;
    }
  }
  if (glm::length(from) < 1e-4f) {
    if (fleeing_ && !targetIsAnimal_) rethink_ = 0.f;  // safe again: choose something to do
    fleeing_ = false;
    return false;
  }
  fleeClock_ -= dt;
  if (!fleeing_ || fleeClock_ <= 0.f || FlatDistance(here, fleeTo_) < 3.f) {
    // The way straight off, or turned aside where that runs into a wall or the water.
    const glm::vec2 dir = glm::normalize(from);
    auto& nav = engine::NavMesh::Get();
    fleeTo_ = here + glm::vec3(dir.x, 0.f, dir.y) * kFleeStep;
    for (const float turn : {0.f, 0.6f, -0.6f, 1.2f, -1.2f, 1.8f, -1.8f}) {
      const float c = std::cos(turn), s = std::sin(turn);
      const glm::vec2 d(dir.x * c - dir.y * s, dir.x * s + dir.y * c);
      const glm::vec3 want = here + glm::vec3(d.x, 0.f, d.y) * kFleeStep;
      if (!nav.IsBuilt()) break;
      if (auto p = nav.SamplePosition(want, 3.f)) {
        fleeTo_ = *p;
        break;
      }
    }
    fleeClock_ = 0.5f;
  }
  fleeing_ = true;
  away = fleeTo_;
  return true;
}

AnimalBotBase* AutoPlayer::FoeOnIt(const glm::vec3& here) const {
  auto* stats = GameState::instance ? GameState::instance->player.Get() : nullptr;
  if (!stats) return nullptr;
  AnimalBotBase* nearest = nullptr;
  float best = std::numeric_limits<float>::max();
  for (auto* bot : engine::Runtime::Current().FindAll<AnimalBotBase>()) {
    if (!bot->IsActiveAndEnabled() || bot->IsDead() || !Angry(*bot)) continue;
    if (std::find(ignored_.begin(), ignored_.end(), &bot->Owner()) != ignored_.end()) continue;
    const float d = FlatDistance(bot->Node().Position(), here);
    if (d < bot->attackRangeDist + kOnIt && d < best && Survivable(*bot, *stats)) {
      best = d;
      nearest = bot;
    }
  }
  return nearest;
}

bool AutoPlayer::DodgeCars(const glm::vec3& here, glm::vec3& away, bool racing) const {
  for (const auto& ref : cars_) {
    const Car* car = ref.Get();
    if (!car || !car->IsActiveAndEnabled() || car->destroyed) continue;
    const glm::vec3 at = car->Node().Position();
    if (FlatDistance(at, here) > kCarDanger) continue;
    const glm::vec3 fwd = car->Node().Forward();
    const glm::vec2 heading(fwd.x, fwd.z), toMe(here.x - at.x, here.z - at.z);
    if (glm::dot(heading, toMe) <= 0.f) continue;  // driving away
    // Racing, it keeps to the course beside a passing car: it steps off only the car's own
    // line (its lane, as wide as a car with the animal beside it).
    if (racing && glm::length(heading) > 1e-4f &&
        std::abs(heading.x * toMe.y - heading.y * toMe.x) / glm::length(heading) > kCarLane)
      continue;
    // Step off its line, to the side it is already on.
    glm::vec2 side(heading.y, -heading.x);
    if (glm::dot(side, toMe) < 0.f) side = -side;
    const glm::vec2 to = glm::vec2(here.x, here.z) + glm::normalize(side + 0.3f * glm::normalize(toMe)) * 6.f;
    away = {to.x, here.y, to.y};
    return true;
  }
  return false;
}

std::string AutoPlayer::Summarize(const Tally& t) {
  auto* hub = Data::GameData::Instance();
  int gold = 0, food = 0, level = 0, xp = 0;
  if (hub && hub->moneyData) {
    gold = hub->moneyData->Money();
    food = hub->moneyData->Food();
  }
  if (hub && hub->skillData)
    if (auto p = hub->skillData->GetPlayerStats()) {
      level = p->Level();
      xp = p->CurrentXp();
    }
  int killed = 0;
  std::string bySpecies;
  for (const auto& [name, n] : t.kills) {
    killed += n;
    bySpecies += fmt::format("{}{} {}", bySpecies.empty() ? "" : ", ", name, n);
  }
  std::string causes;
  for (const std::string& c : t.faintCauses) causes += (causes.empty() ? "" : ", ") + c;
  auto byKind = [](const std::map<std::string, int>& m, int& total) {
    std::string out;
    for (const auto& [kind, n] : m) {
      total += n;
      out += fmt::format("{}{} {}", out.empty() ? "" : ", ", kind, n);
    }
    return out.empty() ? out : " (" + out + ")";
  };
  int won = 0, lost = 0;
  const std::string wonKinds = byKind(t.missionsWon, won), lostKinds = byKind(t.missionsLost, lost);
  // The races, follow runs and minigames by mission id ("raceDog won 1, lost 1").
  std::string byMission;
  auto group = [&](const char* name, const std::map<std::string, Tally::Outcomes>& m, const std::string& extra) {
    if (m.empty()) return;
    std::string out;
    for (const auto& [id, o] : m) {
      std::string line = id;
      if (o.won) line += fmt::format(" won {}", o.won);
      if (o.lost) line += fmt::format("{} lost {}", o.won ? "," : "", o.lost);
      out += (out.empty() ? "" : ", ") + line;
    }
    byMission += fmt::format("; {}: {}{}", name, out, extra);
  };
  group("races", t.races, "");
  group("follow runs", t.followRuns, "");
  group("minigames", t.miniGames, t.longestKick > 0 ? fmt::format(" (longest kick {} m)", t.longestKick) : "");
  if (t.vehiclesDriven > 0) byMission += fmt::format("; vehicles: {} driven, {} won", t.vehiclesDriven, t.vehiclesWon);
  return fmt::format(
      "distance {:.0f} m, gold {}, food {}, experience {}, level {}; coins {}, meals {}, props knocked {}, bites {}; "
      "kills {}{}, deaths {}{}; missions won {}{}, lost {}{}{}",
      t.distance, gold, food, xp, level, t.coins, t.meals, t.propsKnocked, t.bites, killed,
      bySpecies.empty() ? "" : " (" + bySpecies + ")", t.deaths, causes.empty() ? "" : " (" + causes + ")", won,
      wonKinds, lost, lostKinds, byMission);
}

AutoPlayDriver::AutoPlayDriver(engine::Runtime& runtime) : rt_(runtime) {
  if (const char* every = std::getenv("THORNQUILL_AUTOPLAY_REPORT")) {
    const float seconds = std::strtof(every, nullptr);
    if (seconds > 0.f) reportEvery = seconds;
  }
  Attach();
}

bool AutoPlayDriver::Attach() {
  engine::Scene* scene = rt_.Scenes().Active();
  engine::SceneObject* hub = scene ? scene->Find("GameState") : nullptr;
  engine::SceneObject* models = scene ? scene->Find("Player/Models") : nullptr;
  if (!hub || !models || models->Node().ChildCount() == 0) return false;
  auto& p = hub->AddComponent<AutoPlayer>();
  p.tally = tally_;
  p.animal = &models->Node().Child(0)->Owner();
  player_ = &p;
  return true;
}

void AutoPlayDriver::Step(int frames) {
  for (int i = 0; i < frames && !rt_.QuitRequested(); ++i) {
    rt_.StepFrames(1);
    if (!player_) Attach();
    ++frames_;
    if (reportEvery > 0.f && frames_ * static_cast<double>(rt_.FixedFrameTime()) >= nextReport_ + reportEvery) Report();
  }
}

namespace {
// The process's resident memory now and at its peak, in MB (0 where /proc is not there).
std::pair<long, long> Memory() {
  std::ifstream status("/proc/self/status");
  long rss = 0, peak = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) rss = std::strtol(line.c_str() + 6, nullptr, 10) / 1024;
    if (line.rfind("VmHWM:", 0) == 0) peak = std::strtol(line.c_str() + 6, nullptr, 10) / 1024;
  }
  return {rss, peak};
}
}  // namespace

void AutoPlayDriver::Report() {
  nextReport_ += reportEvery;
  const auto [rss, peak] = Memory();
  const float distance = tally_->distance;
  engine::Log::Info("autoplay progress: {:.0f} s, distance {:.0f} m (+{:.0f} m), deaths {}, memory {} MB (peak {} MB)",
                    nextReport_, distance, distance - reportedDistance_, tally_->deaths, rss, peak);
  reportedDistance_ = distance;
}

}  // namespace Thornquill::Game
