/*
 * Drives the animal through virtual axes and buttons: ChooseTarget picks the nearest thing worth
 * going to, or a random point, and OnFrame turns that into stick, sprint, bite and jump. Steering
 * is a straight line with no path asked for, so a wall is dealt with by the stuck check, which
 * jumps and chooses again. The two methods share targetObject_, target_ and targetIsProp_, and a
 * step that sets rethink_ to zero gets a new choice on the next unpaused frame.
 */
#include "thornquill/Game/AutoPlayer.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/nav/NavMesh.h"
#include "engine/ui/Button.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/CharacterStats.h"
#include "thornquill/Game/CoinItem.h"
#include "thornquill/Game/Destructible.h"
#include "thornquill/Game/Eatable.h"
#include "thornquill/Game/FoodController.h"
#include "thornquill/Game/GameState.h"
#include "thornquill/Game/HealthPackItem.h"
#include "thornquill/Skills/SkillData.h"

namespace Thornquill::Game {
namespace {
constexpr float kSeeItems = 35.f;
constexpr float kSeeProps = 20.f;
constexpr float kBiteReach = 1.15f;
constexpr float kGiveUpBiting = 4.f;  // seconds at one prop before trying something else

// Height is left out: from the origin to (3, 10, 4) is 5.
float FlatDistance(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }
}  // namespace

void AutoPlayer::OnFirstFrame() {
  if (auto* hub = GameState::instance.Get()) coinToken_ = hub->CoinPicked.Subscribe([this] { ++tally_.coins; });
}

// Lets go of the controls it presses, since the input layer is shared and a button left down would
// have nobody here to lift it.
void AutoPlayer::OnDisabled() {
  auto& in = engine::input::Input::Get();
  in.SetVirtualAxis("Horizontal", 0.f);
  in.SetVirtualAxis("Vertical", 0.f);
  in.SetVirtualButton("Fire1", false);
  in.SetVirtualButton("Fire3", false);
  in.SetVirtualButton("Jump", false);
  if (auto* hub = GameState::instance.Get()) hub->CoinPicked.Unsubscribe(coinToken_);
}

// Sets target_ on every way out. An empty targetObject_ marks a wander point, which OnFrame counts
// as reached within 2 m.
void AutoPlayer::ChooseTarget() {
  auto& rt = engine::Runtime::Current();
  const glm::vec3 here = animal->Node().Position();
  float best = kSeeItems;
  targetObject_.Reset();
  targetIsProp_ = false;
  // best shrinks with each hit, so the nearest wins across the separate calls, and at equal
  // distance the earlier candidate stays.
  auto consider = [&](engine::SceneComponent* c, float range, bool prop) {
    if (!c || !c->IsActiveAndEnabled()) return;
    const float d = FlatDistance(c->Node().Position(), here);
    if (d < std::min(best, range)) {
      best = d;
      targetObject_ = &c->Owner();
      targetIsProp_ = prop;
    }
  };
  for (auto* c : rt.FindAll<CoinItem>()) consider(c, kSeeItems, false);
  for (auto* e : rt.FindAll<Eatable>()) consider(e, kSeeItems, false);
  auto* stats = GameState::instance ? GameState::instance->player.Get() : nullptr;
  if (stats && stats->Health() < stats->MaxHealth())
    for (auto* h : rt.FindAll<HealthPackItem>()) consider(h, kSeeItems, false);
  // A prop close by is too tempting: bite it first.
  const float itemDistance = best;
  // A prop has to be nearer than the chosen item as well as within 8 m: with a coin at 5 m, a prop
  // at 6 m loses and one at 4 m wins.
  best = std::min(itemDistance, 8.f);
  for (auto* p : rt.FindAll<Destructible>())
    if (!p->destroyed && std::find(ignored_.begin(), ignored_.end(), &p->Owner()) == ignored_.end())
      consider(p, targetObject_ ? 8.f : kSeeProps, true);
  if (!targetIsProp_) best = itemDistance;
  if (targetObject_) {
    target_ = targetObject_->Node().Position();
    return;
  }
  // Nothing in sight: somewhere else in the town.
  auto& nav = engine::NavMesh::Get();
  for (int i = 0; i < 10; ++i) {
    const glm::vec2 r = rng_.InsideUnitCircle() * 45.f;
    if (auto p = nav.SamplePosition(here + glm::vec3(r.x, 0.f, r.y), 4.f)) {
      target_ = *p;
      return;
    }
  }
  // Ten samples found no walkable spot: head for a raw point, not checked against the mesh.
  target_ = here + glm::vec3(rng_.Range(-20.f, 20.f), 0.f, rng_.Range(-20.f, 20.f));
}

void AutoPlayer::OnFrame() {
  if (!animal) return;
  auto& in = engine::input::Input::Get();
  const float dt = engine::Time::DeltaTime();
  if (dt <= 0.f) return;  // paused
  const glm::vec3 here = animal->Node().Position();
  // (A door or a teleport moves the animal far in one frame: that is no walk.)
  if (haveLast_ && FlatDistance(here, last_) < 2.f) tally_.distance += FlatDistance(here, last_);
  last_ = here;
  // Until this is set, last_ is still the origin and must not count as a walk.
  haveLast_ = true;

  rethink_ -= dt;
  // rethink_ starts at zero, so the first frame chooses at once. After that a choice lasts a
  // second, unless its object goes inactive, as a collected one may, or the wander point is
  // reached.
  if (rethink_ <= 0.f || (targetObject_ && !targetObject_->ActiveInHierarchy()) ||
      (!targetObject_ && FlatDistance(here, target_) < 2.f)) {
    ChooseTarget();
    rethink_ = 1.f;
  }
  // Follows an object that moves between two choices.
  if (targetObject_) target_ = targetObject_->Node().Position();

  // Steer: turn toward the target, go forward when roughly facing it.
  const glm::vec3 fwd = animal->Node().Forward();
  const glm::vec2 to(target_.x - here.x, target_.z - here.z);
  const float dist = glm::length(to);
  float turn = 0.f, ahead = 0.f;
  if (dist > 0.3f) {
    const float want = std::atan2(to.x, to.y), have = std::atan2(fwd.x, fwd.z);
    // Brought into -π to π so it turns the short way: facing 3.0 and wanting -3.0, the raw -6.0
    // becomes about 0.28, which goes to the stick as the minimum 0.45.
    float a = want - have;
    while (a > 3.14159265f) a -= 6.2831853f;
    while (a < -3.14159265f) a += 6.2831853f;
    // Small turns would fall inside the stick's dead zone: turn firmly or not at all.
    turn = std::abs(a) < 0.08f ? 0.f : std::copysign(std::clamp(std::abs(a) / 0.7f, 0.45f, 1.f), a);
    // More than about 69 degrees off, it only creeps while turning.
    ahead = std::abs(a) < 1.2f ? 1.f : 0.25f;
    if (targetIsProp_ && dist < kBiteReach) ahead = 0.f;
    else if (targetIsProp_ && dist < 3.f) ahead = std::min(ahead, 0.35f);  // walk up to it
  }
  auto* stats = GameState::instance ? GameState::instance->player.Get() : nullptr;
  const bool rested = stats && stats->Energy() > 0.5f * stats->MaxEnergy();
  in.SetVirtualAxis("Horizontal", turn);
  in.SetVirtualAxis("Vertical", ahead);
  in.SetVirtualButton("Fire3", dist > 15.f && rested);

  // Bite the prop in front of it (press, let go, press again).
  if (targetIsProp_ && dist < kBiteReach) {
    biteClock_ += dt;
    // The clock runs only within reach and restarts when the animal steps out of it. The prop goes
    // on the list that ChooseTarget skips, or it would be picked again as the nearest.
    if (biteClock_ > kGiveUpBiting && targetObject_) {
      ignored_.emplace_back(targetObject_.Get());
      targetObject_.Reset();
      rethink_ = 0.f;
    }
    // Pressed on frame 0, let go on frame 3, pressed again on frame 20. The tally counts presses,
    // not bites that land.
    if (biteFrames_ % 20 == 0) {
      in.SetVirtualButton("Fire1", true);
      ++tally_.bites;
    } else if (biteFrames_ % 20 == 3) {
      in.SetVirtualButton("Fire1", false);
    }
    ++biteFrames_;
    if (targetObject_)
      if (auto* d = targetObject_->FindComponent<Destructible>(); d && d->destroyed) {
        // Counted once, because the target is dropped here and ChooseTarget passes over destroyed
        // props.
        ++tally_.propsKnocked;
        targetObject_.Reset();
        rethink_ = 0.f;
      }
  } else {
    // Out of reach the button must not stay down, and the zeroed counter makes the next prop's
    // first frame a press.
    in.SetVirtualButton("Fire1", false);
    biteFrames_ = 0;
    biteClock_ = 0.f;
  }

  // Eat whatever the food controller offers.
  if (auto* hub = GameState::instance.Get(); hub && hub->foodController && !hub->foodController->eatables.empty()) {
    if (hub->foodController->eatFoodBtn && hub->foodController->eatFoodBtn->Click()) ++tally_.meals;
  }

  // Stuck against something: jump, then try elsewhere.
  stuckClock_ += dt;
  if (stuckClock_ > 3.f) {
    // Standing at a prop to bite it sets ahead to zero, so that does not count as being stuck.
    if (FlatDistance(here, stuckFrom_) < 1.f && ahead > 0.f) {
      in.SetVirtualButton("Jump", true);
      ++tally_.jumps;
      targetObject_.Reset();
      ChooseTarget();
    }
    stuckFrom_ = here;
    // Also times the jump: the button stays down until this clock passes 0.2 s.
    stuckClock_ = 0.f;
  } else if (stuckClock_ > 0.2f) {
    in.SetVirtualButton("Jump", false);
  }
}

// Gold, food, level and experience are read from the game data at the time of the call and print
// as zero where it is absent; the rest are this component's own counts.
std::string AutoPlayer::Summary() const {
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
  return fmt::format("distance {:.0f} m, gold {}, food {}, experience {}, level {}; coins {}, meals {}, props knocked {}, bites {}",
                     tally_.distance, gold, food, xp, level, tally_.coins, tally_.meals, tally_.propsKnocked, tally_.bites);
}

}  // namespace Thornquill::Game
