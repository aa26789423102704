// How each kind of mission counts on the game state hub while it runs.
#include "engine/locale/Localization.h"
#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Data/Levels/LevelHub.h"
#include "thornquill/Data/Levels/LevelText.h"

namespace Thornquill::Data::Levels {

// For keys that a mission carries as data. Fixed labels such as "killed" or "coins" are looked up
// directly where they are used.
std::string LevelText(const std::string& levelKey) { return engine::Localization::Get().Text(levelKey); }

namespace {

// Count("Coins", 3, 10) gives "Coins: 3/10". The current value is not capped, so it can show more
// than the goal.
std::string Count(const std::string& label, int current, int need) {
  return label + ": " + std::to_string(current) + "/" + std::to_string(need);
}

}  // namespace

// --- Level

void Level::Listen(LevelHub& hub) {
  // Only the address is kept, so the hub has to stay alive until Unlisten. Clearing finished_ lets
  // the same level object be won again in a new run.
  state = &hub;
  finished_ = false;
}

// From here on Finish does nothing. Overrides that still need the hub must use it before calling
// this.
void Level::Unlisten() { state = nullptr; }

std::string Level::GetLevelInfo() const { return {}; }

std::string Level::GetLoseMessage() const { return {}; }

void Level::Finish() {
  if (finished_ || !state) return;
  // Set before the call, so a goal event raised from inside LevelFinished cannot win a second
  // time.
  finished_ = true;
  state->LevelFinished();
}

// --- LevelKill

void LevelKill::Listen(LevelHub& hub) {
  Level::Listen(hub);
  kills = 0;
  // Drops the subscription of an earlier Listen that had no Unlisten; otherwise one kill would be
  // counted twice.
  hub.BotKill.Unsubscribe(token_);
  token_ = hub.BotKill.Subscribe([this](const std::string& name) { OnBotKill(name); });
}

void LevelKill::Unlisten() {
  // Has to come before Level::Unlisten, which clears state.
  if (state) state->BotKill.Unsubscribe(token_);
  Level::Unlisten();
}

void LevelKill::OnBotKill(const std::string& name) {
  // Without the flag any kill counts. With it the name must contain specialName: "Wolf" matches
  // "Wolf_2" but not "wolf_2".
  if (!needToKillSpecialName || name.find(specialName) != std::string::npos) ++kills;
  LevelInfoChanged();
  if (kills >= needKills) Finish();
}

std::string LevelKill::GetLevelInfo() const {
  // Gives a text such as "Wolves. Killed: 2/5", depending on the localized labels.
  return LevelText(specialNameLocalizationName) + ". " +
         Count(engine::Localization::Get().Text("killed"), kills, needKills);
}

// Lists the keys taken from the mission's data; the fixed label "killed" is not among them.
std::vector<std::string> LevelKill::TextKeys() const { return {description, specialNameLocalizationName}; }

// --- LevelCollectItems

void LevelCollectItems::Listen(LevelHub& hub) {
  Level::Listen(hub);
  currentItems = 0;
  hub.ItemCollected.Unsubscribe(token_);
  // The lambda calls a virtual method, so a LevelCollectItemsTime receives the event in its own
  // override through this one subscription.
  token_ = hub.ItemCollected.Subscribe([this](const std::string& item) { OnItemCollected(item); });
}

void LevelCollectItems::Unlisten() {
  if (state) state->ItemCollected.Unsubscribe(token_);
  Level::Unlisten();
}

void LevelCollectItems::OnItemCollected(const std::string& item) {
  // Exact, case-sensitive match; other items neither count nor refresh the text.
  if (item != itemName) return;
  ++currentItems;
  if (currentItems >= needItems) Finish();
  LevelInfoChanged();
}

std::string LevelCollectItems::GetLevelInfo() const {
  return Count(LevelText(itemLocalizationName), currentItems, needItems);
}

std::vector<std::string> LevelCollectItems::TextKeys() const { return {description, itemLocalizationName}; }

// --- LevelCollectItemsTime

void LevelCollectItemsTime::Listen(LevelHub& hub) {
  LevelCollectItems::Listen(hub);
  // The base has already reset the count and subscribed. The false means that running out of time
  // is not a win.
  hub.StartTimer(time, false);
}

void LevelCollectItemsTime::Unlisten() {
  if (state) state->StopTimer();
  LevelCollectItems::Unlisten();
}

void LevelCollectItemsTime::OnItemCollected(const std::string& item) {
  // Repeats the base's counting instead of calling it, because the clock must stop between
  // reaching the goal and Finish.
  if (item != itemName) return;
  ++currentItems;
  if (currentItems >= needItems) {
    if (state) state->StopTimer();
    Finish();
  }
  LevelInfoChanged();
}

std::string LevelCollectItemsTime::GetLoseMessage() const { return LevelText(loseMessage); }

std::vector<std::string> LevelCollectItemsTime::TextKeys() const {
  return {description, itemLocalizationName, loseMessage};
}

// --- LevelCollectItemsMultipleKeys

void LevelCollectItemsMultipleKeys::Listen(LevelHub& hub) {
  Level::Listen(hub);
  currentItems = 0;
  hub.ItemCollected.Unsubscribe(token_);
  token_ = hub.ItemCollected.Subscribe([this](const std::string& item) { OnItemCollected(item); });
}

void LevelCollectItemsMultipleKeys::Unlisten() {
  if (state) state->ItemCollected.Unsubscribe(token_);
  Level::Unlisten();
}

void LevelCollectItemsMultipleKeys::OnItemCollected(const std::string& item) {
  bool counts = false;
  // Any listed name adds to one shared count: with a goal of 3, two of one item and one of another
  // are enough. A name listed twice still adds only 1 per pickup.
  for (const std::string& name : itemName) counts = counts || name == item;
  if (!counts) return;
  ++currentItems;
  if (currentItems >= needItems) Finish();
  LevelInfoChanged();
}

std::string LevelCollectItemsMultipleKeys::GetLevelInfo() const {
  return Count(LevelText(itemLocalizationName), currentItems, needItems);
}

std::vector<std::string> LevelCollectItemsMultipleKeys::TextKeys() const { return {description, itemLocalizationName}; }

// --- LevelCollectCoins

void LevelCollectCoins::Listen(LevelHub& hub) {
  Level::Listen(hub);
  currentCoins = 0;
  hub.CoinPicked.Unsubscribe(token_);
  token_ = hub.CoinPicked.Subscribe([this] { OnCoinPicked(); });
}

void LevelCollectCoins::Unlisten() {
  if (state) state->CoinPicked.Unsubscribe(token_);
  Level::Unlisten();
}

void LevelCollectCoins::OnCoinPicked() {
  // Each event is worth one coin, since CoinPicked carries no amount.
  ++currentCoins;
  if (currentCoins >= needCoins) Finish();
  LevelInfoChanged();
}

std::string LevelCollectCoins::GetLevelInfo() const {
  return Count(engine::Localization::Get().Text("coins"), currentCoins, needCoins);
}

// --- LevelDestruction

void LevelDestruction::Listen(LevelHub& hub) {
  // Must be read before Level::Listen sets state. With the hub at 2, the first Listen stores 2 and
  // sets 1; a repeated Listen that stored again would save 1, and the 2 would be lost.
  const bool wasListening = state != nullptr;
  Level::Listen(hub);
  currentScores = 0;
  // A second Listen without Unlisten keeps the multiplier found by the first.
  if (!wasListening) multiplierBefore_ = hub.scoresMultiplier;
  hub.scoresMultiplier = 1.f;
  hub.ScoresChanged.Unsubscribe(token_);
  token_ = hub.ScoresChanged.Subscribe([this](int points) { OnItemCollected(points); });
}

void LevelDestruction::Unlisten() {
  if (state) {
    // Done only while listening, so a second Unlisten cannot overwrite a multiplier set since
    // then.
    state->scoresMultiplier = multiplierBefore_;
    state->ScoresChanged.Unsubscribe(token_);
  }
  Level::Unlisten();
}

void LevelDestruction::OnItemCollected(int points) {
  // The event carries the points just earned, so they are added up: 40 and then 70 make 110, which
  // meets a goal of 100.
  currentScores += points;
  if (currentScores >= needScores) Finish();
  LevelInfoChanged();
}

std::string LevelDestruction::GetLevelInfo() const {
  return Count(LevelText(scoresLocalizationName), currentScores, needScores);
}

std::vector<std::string> LevelDestruction::TextKeys() const { return {description, scoresLocalizationName}; }

// --- LevelScores

void LevelScores::Listen(LevelHub& hub) {
  Level::Listen(hub);
  currentScores = 0;
  hub.LevelScoresChanged.Unsubscribe(token_);
  token_ = hub.LevelScoresChanged.Subscribe([this](int score) { OnLevelScoresChanged(score); });
}

void LevelScores::Unlisten() {
  if (state) state->LevelScoresChanged.Unsubscribe(token_);
  Level::Unlisten();
}

void LevelScores::OnLevelScoresChanged(int score) {
  // The event carries the new total, so it replaces the old value: 40 and then 70 leave 70, not
  // 110.
  currentScores = score;
  if (score >= needScores) Finish();
  LevelInfoChanged();
}

std::string LevelScores::GetLevelInfo() const {
  return Count(engine::Localization::Get().Text("scores"), currentScores, needScores);
}

// --- LevelScoresTime

void LevelScoresTime::Listen(LevelHub& hub) {
  LevelScores::Listen(hub);
  hub.StartTimer(time, false);
}

void LevelScoresTime::Unlisten() {
  // The timer is stopped through state, which the base call then clears.
  if (state) state->StopTimer();
  LevelScores::Unlisten();
}

// --- LevelReachPoint

void LevelReachPoint::Listen(LevelHub& hub) {
  Level::Listen(hub);
  hub.PointReached.Unsubscribe(token_);
  // There is nothing to count: the first PointReached event wins.
  token_ = hub.PointReached.Subscribe([this] { Finish(); });
}

void LevelReachPoint::Unlisten() {
  if (state) state->PointReached.Unsubscribe(token_);
  Level::Unlisten();
}

std::string LevelReachPoint::GetLevelInfo() const { return LevelText(shortDescriptionLocalizationKey); }

std::vector<std::string> LevelReachPoint::TextKeys() const { return {description, shortDescriptionLocalizationKey}; }

// --- LevelRace

void LevelRace::Listen(LevelHub& hub) {
  Level::Listen(hub);
  hub.PointReached.Unsubscribe(token_);
  // Goes through the virtual OnPointReached, so that LevelRaceTime can stop its clock before the
  // win.
  token_ = hub.PointReached.Subscribe([this] { OnPointReached(); });
}

void LevelRace::Unlisten() {
  if (state) state->PointReached.Unsubscribe(token_);
  Level::Unlisten();
}

std::string LevelRace::GetLevelInfo() const { return LevelText(shortDescriptionLocalizationKey); }

std::string LevelRace::GetLoseMessage() const { return LevelText(loseMessage); }

std::vector<std::string> LevelRace::TextKeys() const {
  return {description, shortDescriptionLocalizationKey, loseMessage};
}

// --- LevelRaceTime

void LevelRaceTime::Listen(LevelHub& hub) {
  LevelRace::Listen(hub);
  hub.StartTimer(time, false);
}

void LevelRaceTime::Unlisten() {
  if (state) state->StopTimer();
  LevelRace::Unlisten();
}

void LevelRaceTime::OnPointReached() {
  // Skipped once the race is won, so a later point event leaves the hub's timer alone.
  if (state && !finished_) state->StopTimer();
  LevelRace::OnPointReached();
}

// --- LevelMiniGame: the minigame ends the level through the hub.

void LevelMiniGame::Listen(LevelHub& hub) { state = &hub; }

void LevelMiniGame::Unlisten() {}

std::string LevelMiniGame::GetLevelInfo() const { return LevelText(shortDescriptionLocalizationKey); }

std::string LevelMiniGame::GetLoseMessage() const { return LevelText(loseMessage); }

std::vector<std::string> LevelMiniGame::TextKeys() const {
  return {description, shortDescriptionLocalizationKey, loseMessage};
}

}  // namespace Thornquill::Data::Levels
