#pragma once
// A list that tells its listeners when an item is added with Add or removed with Remove.
// Every other list operation (ranges, inserts, clearing, assignment by index) is the plain
// list's and raises nothing.
#include <algorithm>
#include <vector>

#include "engine/core/EventList.h"

namespace Thornquill::Utils {

template <class T>
class ObservableList : public std::vector<T> {
 public:
  using std::vector<T>::vector;

  engine::EventList<> Added;
  engine::EventList<> Removed;

  void Add(T item) {
    this->push_back(std::move(item));
    Added.Invoke();
  }

  // Removes the first occurrence, if any; raises Removed either way.
  void Remove(const T& item) {
    auto it = std::find(this->begin(), this->end(), item);
    if (it != this->end()) this->erase(it);
    Removed.Invoke();
  }

  template <class Range>
  void AddRange(const Range& items) {
    this->insert(this->end(), std::begin(items), std::end(items));
  }
};

}  // namespace Thornquill::Utils
