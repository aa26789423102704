/*
 * Holds button lookups queued during a frame; OnFrame resolves each one and clicks the button it
 * gives.
 */
#include "engine/ui/ClickQueue.h"

#include "engine/ui/Button.h"

namespace engine::ui {

ClickQueue& ClickQueue::Get() { return Runtime::Current().Service<ClickQueue>(); }

bool ClickQueue::Click(Button& button) {
  if (!button.IsUsable()) return false;
  queued_.emplace_back([ref = Ref<Button>(&button)] { return ref.Get(); });
  return true;
}

void ClickQueue::Click(std::function<Button*()> find) { queued_.push_back(std::move(find)); }

void ClickQueue::OnFrame() {
  // (A click may queue more: those wait for the next frame.)
  std::vector<std::function<Button*()>> now;
  now.swap(queued_);
  for (auto& find : now) {
    Button* b = find ? find() : nullptr;
    // Usability is tested again here, because an earlier click in this batch may have disabled the
    // button since it was queued.
    if (!b || !b->IsUsable()) continue;
    if (observer_) observer_(*b);
    b->Click();
  }
}

}  // namespace engine::ui
