/*
 * Runs the tap game as two coroutines, one spawning icons and one counting down, while taps arrive
 * from the input layer. TapAt finds the icon and the icon calls back into the rules, which update
 * the score, settle the outcome, throw sparks and remove it. Init must come before StartMiniGame,
 * which measures the field and opens play. Tapped and timed-out icons both leave through
 * DisposeOf, which keeps the icon list and its count in step.
 */
#include "thornquill/Game/Minigames/MiniGameTapIcon.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Text.h"
#include "thornquill/Sound/SoundController.h"

namespace Thornquill::Data::Levels {

namespace {

void PlayRandomly(const char* sound) {
  if (auto* s = Sound::SoundController::Instance())
    s->Play(sound, engine::Random::Range(0.7f, 1.f), engine::Random::Range(0.7f, 1.4f));
}

}  // namespace

// --- an icon

void IconObject::Initialize(float xPos, float yPos, MiniGameTapIcon& game, const IconSettings& s) {
  gameController = &game;
  settings = s;
  if (engine::ui::Image* image = icon.Get()) image->SetColor(s.sprite);
  if (engine::ui::RectNode* r = rectNode.Get()) r->SetAnchoredPosition({xPos, yPos});
  // Starts at nothing so that the tween makes it pop up. The life timer below starts at the same
  // moment, so with a life of 2 seconds the icon is at full size for 1.75.
  Node().SetLocalScale(glm::vec3(0.f));
  engine::Tweens::Get().Scale(Node(), FullScale(), kPopSeconds);
  if (engine::SceneObject* back = correctSpriteBack.Get()) back->SetActive(s.isTarget);
  StartRoutine(Live(s.timeToLive));
}

// The base call comes first because it sets the position the drift starts from, and because it
// shows the back on targets, which is then hidden: drifting targets carry no rim.
void MovableIconObject::Initialize(float xPos, float yPos, MiniGameTapIcon& game, const IconSettings& s) {
  IconObject::Initialize(xPos, yPos, game, s);
  if (engine::SceneObject* back = correctSpriteBack.Get()) back->SetActive(false);
  const glm::vec3 to = game.GetRandomPos();
  if (engine::ui::RectNode* r = rectNode.Get()) {
    // The rectangle's anchored position is its node's local x and y.
    const glm::vec2 from = r->AnchoredPosition();
    // The drift lasts as long as the icon's life, so it arrives just as it goes. From (300, 200)
    // to (900, 500) the node moves by (600, 300); far goals make faster icons.
    engine::Tweens::Get().MoveLocal(Node(), Node().LocalPosition() + glm::vec3(to.x - from.x, to.y - from.y, 0.f),
                                    s.timeToLive);
  }
}

engine::Routine IconObject::Live(float seconds) {
  co_await engine::WaitSeconds(seconds);
  // Has to stay the last step, as it destroys this icon.
  if (MiniGameTapIcon* game = gameController.Get()) game->DisposeOf(*this);
}

void IconObject::Tapped() {
  MiniGameTapIcon* game = gameController.Get();
  if (!game) return;
  if (settings.isTarget)
    game->ReactCorrectTarget(*this);
  else
    game->ReactWrongTarget(*this);
}

bool IconObject::Contains(glm::vec2 screen) const {
  engine::ui::RectNode* r = rectNode.Get();
  if (!r) return false;
  const auto c = r->ScreenCorners();
  // Takes the smallest upright box around the corners, so their order doesn't matter; points on
  // the edge count as inside.
  glm::vec2 lo = c[0], hi = c[0];
  for (const glm::vec2& p : c) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return screen.x >= lo.x && screen.x <= hi.x && screen.y >= lo.y && screen.y <= hi.y;
}

// --- the rules

float MiniGameTapIcon::GameField::GetRandomX() const { return engine::Random::Range(xMin, xMax); }
float MiniGameTapIcon::GameField::GetRandomY() const { return engine::Random::Range(yMin, yMax); }

void MiniGameTapIcon::SetCurrentCorrectTargets(int v) {
  currentCorrectTargets_ = v;
  CurrentTargetsChanged.Invoke();
}

void MiniGameTapIcon::SetCurrentLifes(int v) {
  currentLifes_ = v;
  CurrentTargetsChanged.Invoke();
}

void MiniGameTapIcon::Init() {
  ResetOutcome();
  // Set directly, without the event, so that listeners are called once, by the next line, when
  // both values are fresh.
  currentCorrectTargets_ = 0;
  SetCurrentLifes(lifes);
  currentTime = timeToFinish;
  if (MiniGameTapIconUI* ui = minigameUI.Get()) ui->Init(*this, Game::GameTime(timeToFinish));
}

void MiniGameTapIcon::StartMiniGame() {
  if (MiniGameTapIconUI* ui = minigameUI.Get()) ui->Init(*this, Game::GameTime(timeToFinish));
  // Icon centres stay half an icon inside the area, so no icon sticks out.
  glm::vec2 area(0.f);
  if (engine::SceneObject* canvas = gameCanvas.Get())
    if (auto* r = canvas->FindComponent<engine::ui::RectNode>()) area = r->Size();
  // With icons of 120 on a field of 1600 by 760, centres fall in x 60 to 1540 and y 60 to 700. If
  // the field is smaller than an icon or has no rectangle, max collapses the range to a single
  // point instead of turning it inside out.
  gameField.xMin = iconSize.x * 0.5f;
  gameField.xMax = std::max(gameField.xMin, area.x - iconSize.x * 0.5f);
  gameField.yMin = iconSize.y * 0.5f;
  gameField.yMax = std::max(gameField.yMin, area.y - iconSize.y * 0.5f);
  playing_ = true;
  StartRoutine(SpawnIcons());
  StartRoutine(Clock());
}

void MiniGameTapIcon::OnEnabled() {
  // The subscriber holds a Ref, not a bare `this`, so a tap that comes after the component is gone
  // does nothing.
  engine::Ref<MiniGameTapIcon> self = SelfRef<MiniGameTapIcon>();
  tapToken_ = engine::input::Input::Get().Tapped().Subscribe([self](const engine::input::Tap& tap) {
    if (self) self->TapAt(tap.position);
  });
}

void MiniGameTapIcon::OnDisabled() {
  engine::input::Input::Get().Tapped().Unsubscribe(tapToken_);
  // Enabling the component again does not reopen play; StartMiniGame has to run.
  playing_ = false;
}

void MiniGameTapIcon::TapAt(glm::vec2 screen) {
  if (!playing_ || Ended()) return;
  // The icon made last is drawn on top.
  for (auto it = iconObjects.rbegin(); it != iconObjects.rend(); ++it) {
    IconObject* icon = it->Get();
    if (icon && icon->Contains(screen)) {
      // One tap reaches one icon. Returning at once also matters because the call may erase from
      // the list and spoil the iterator.
      icon->Tapped();
      return;
    }
  }
}

engine::Routine MiniGameTapIcon::SpawnIcons() {
  iconObjects.clear();
  currentObjectCount = 0;
  while (Owner().ActiveInHierarchy()) {
    // Waits before the first icon too, so play opens with an empty field.
    co_await engine::WaitSeconds(timeToSpawn);
    if (currentObjectCount <= maxObjectCount) {
      if (IconObject* icon = AddNewIcon(gameField)) {
        iconObjects.emplace_back(icon);
        ++currentObjectCount;
      }
    }
  }
}

engine::Routine MiniGameTapIcon::Clock() {
  currentTime = timeToFinish;
  while (currentTime > 0.f) {
    if (MiniGameTapIconUI* ui = minigameUI.Get()) ui->RefreshTimer(Game::GameTime(currentTime));
    co_await engine::WaitSeconds(1.f);
    currentTime -= 1.f;
  }
  if (MiniGameTapIconUI* ui = minigameUI.Get()) ui->RefreshTimer(Game::GameTime(0.f));
  GameLose();
}

IconObject* MiniGameTapIcon::AddNewIcon(const GameField& field) {
  engine::SceneObject* canvas = gameCanvas.Get();
  // A null result means this spawn is skipped; the spawner simply waits for its next turn.
  if (!canvas || !iconTemplate || icons.empty()) return nullptr;
  IconObject& icon = iconTemplate(*canvas);
  const float x = field.GetRandomX();
  const float y = field.GetRandomY();
  const IconSettings& s = icons[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(icons.size())))];
  icon.Initialize(x, y, *this, s);
  return &icon;
}

glm::vec3 MiniGameTapIcon::GetRandomPos() const { return {gameField.GetRandomX(), gameField.GetRandomY(), 0.f}; }

void MiniGameTapIcon::ReactCorrectTarget(IconObject& obj) {
  SetCurrentCorrectTargets(currentCorrectTargets_ + 1);
  if (MiniGameTapIconUI* ui = minigameUI.Get()) ui->RefreshTargetsInfo();
  // Raising Finished runs listeners that may tear down the setup and this icon with it. The Ref
  // notices that, and the check below then stops before `obj` is touched again.
  engine::Ref<IconObject> keep(&obj);
  if (currentCorrectTargets_ >= needCorrectTargets) GameFinished();
  PlayRandomly("chpok");
  if (!keep) return;
  UseImageEffect(obj, correctImageEffects);
  // Comes after the sparks, which read their starting place from the icon.
  DisposeOf(obj);
}

void MiniGameTapIcon::ReactWrongTarget(IconObject& obj) {
  SetCurrentLifes(currentLifes_ - 1);
  if (MiniGameTapIconUI* ui = minigameUI.Get()) ui->RefreshTargetsInfo();
  engine::Ref<IconObject> keep(&obj);
  // With 3 lives the third wrong tap brings the count to 0 and loses.
  if (currentLifes_ <= 0) GameLose();
  PlayRandomly("error");
  if (!keep) return;
  UseImageEffect(obj, wrongImageEffects);
  DisposeOf(obj);
}

void MiniGameTapIcon::UseImageEffect(IconObject& obj, const std::vector<engine::Ref<engine::ui::RectNode>>& effects) {
  engine::ui::RectNode* from = obj.rectNode.Get();
  if (!from) return;
  const glm::vec2 at = from->AnchoredPosition();
  for (auto& ref : effects) {
    engine::ui::RectNode* e = ref.Get();
    if (!e) continue;
    // The sparks are reused, so a flight still running from the last tap is stopped before it can
    // pull against the new one.
    engine::Tweens::Get().KillTweensOf(e->Owner());
    e->Owner().SetActive(true);
    // Must precede the tween, whose goal is worked out from the node's position at that moment.
    e->SetAnchoredPosition(at);
    const float dx = (engine::Random::Value() > 0.5f ? 25.f : -25.f) + engine::Random::Range(0.f, 50.f);
    const float dy = (engine::Random::Value() > 0.5f ? 25.f : -25.f) + engine::Random::Range(0.f, 50.f);
    engine::Ref<engine::SceneObject> sprite(&e->Owner());
    engine::Tweens::Get()
        .MoveLocal(e->Node(), e->Node().LocalPosition() + glm::vec3(dx, dy, 0.f), 0.5f)
        .OnComplete([sprite] {
          if (sprite) sprite->SetActive(false);
        });
  }
}

void MiniGameTapIcon::DisposeOf(IconObject& obj) {
  auto it = std::find_if(iconObjects.begin(), iconObjects.end(),
                         [&](const engine::Ref<IconObject>& r) { return r.Get() == &obj; });
  // An icon no longer in the list was already disposed of, so a second call neither lowers the
  // count again nor destroys it twice.
  if (it == iconObjects.end()) return;
  --currentObjectCount;
  iconObjects.erase(it);
  engine::Destroy(obj.Owner());
}

// --- the overlay

void MiniGameTapIconUI::Init(MiniGameTapIcon& g, Game::GameTime time) {
  // Stored before the refresh below, which reads its numbers through it.
  game = &g;
  RefreshTimer(time);
  RefreshTargetsInfo();
}

void MiniGameTapIconUI::RefreshTimer(Game::GameTime gameTime) {
  if (engine::ui::Text* t = timer.Get()) t->SetText(gameTime.ToString());
}

// Does nothing until Init has set the game. A fresh run with the default settings shows 3/3 lives
// and 0/50 hits.
void MiniGameTapIconUI::RefreshTargetsInfo() {
  MiniGameTapIcon* g = game.Get();
  if (!g) return;
  if (engine::ui::Text* t = wrongTargetsText.Get())
    t->SetText(std::to_string(g->CurrentLifes()) + "/" + std::to_string(g->Lifes()));
  if (engine::ui::Text* t = correctTargetsText.Get())
    t->SetText(std::to_string(g->CurrentCorrectTargets()) + "/" + std::to_string(g->NeedCorrectTargets()));
}

}  // namespace Thornquill::Data::Levels
