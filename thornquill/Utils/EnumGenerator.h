#pragma once
// Steps through every value of an enumeration in ascending numeric order, round and round.
// An enumeration takes part by specialising EnumValues<T> with a `values` array.
#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace Thornquill::Utils {

template <class T>
struct EnumValues;  // specialise: static constexpr std::array<T, N> values{...};

template <class T>
class EnumGenerator {
 public:
  EnumGenerator() : enumValues(GetEnumValues()) {}

  static std::vector<T> GetEnumValues() {
    std::vector<T> v(EnumValues<T>::values.begin(), EnumValues<T>::values.end());
    std::sort(v.begin(), v.end(), [](T a, T b) { return static_cast<long long>(a) < static_cast<long long>(b); });
    return v;
  }

  // The next value; after the last one it starts again from the first.
  T GetNext() {
    ++enumEnumerator;
    if (enumEnumerator >= enumValues.size()) enumEnumerator = 0;
    return enumValues[enumEnumerator];
  }

  typename std::vector<T>::const_iterator begin() const { return enumValues.begin(); }
  typename std::vector<T>::const_iterator end() const { return enumValues.end(); }

  std::vector<T> enumValues;
  // Index of the value under the cursor; one before the first (wrapping) at construction.
  std::size_t enumEnumerator = static_cast<std::size_t>(-1);
};

}  // namespace Thornquill::Utils
