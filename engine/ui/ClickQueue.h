#pragma once
// ClickQueue: the buttons a player program (the autoplay) clicks directly. The program asks
// for a click while its component runs; the click is made once every component's OnFrame has
// run (the queue is a runtime service), which is also where a replay makes the recorded clicks
// again. So the game sees each click at the same point of the frame in a recorded session and
// in its replay, whatever the program's place among the components.
//
//   engine::ui::ClickQueue::Get().Click(button);   // true: it will be clicked this frame
#include <functional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"

namespace engine::ui {

class Button;

class ClickQueue : public RuntimeService {
 public:
  static ClickQueue& Get();  // the current runtime's

  // Queues a click on a button that is usable now; false, and nothing queued, when it is not.
  bool Click(Button& button);
  // Queues a click on whichever button `find` gives when the clicks are made (a replay's
  // recorded button, which a component may make during the frame).
  void Click(std::function<Button*()> find);
  // Told of each click the queue makes, just before the button's listeners run (how a session
  // recorder keeps them). An empty function ends it.
  void SetObserver(std::function<void(Button&)> observer) { observer_ = std::move(observer); }

  void OnFrame() override;

 private:
  std::vector<std::function<Button*()>> queued_;
  std::function<void(Button&)> observer_;
};

}  // namespace engine::ui
