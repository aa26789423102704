#pragma once
// Spells out an MS-NRBF stream record by record, for tests that need bytes the writer
// never produces (records without member types, bad counts, dangling references…).
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace nrbf_test {

class StreamBuilder {
 public:
  StreamBuilder& U8(std::uint8_t b) {
    bytes.push_back(b);
    return *this;
  }
  StreamBuilder& I32(std::int32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    return *this;
  }
  StreamBuilder& Str(std::string_view s) {
    std::uint32_t n = static_cast<std::uint32_t>(s.size());
    do {
      std::uint8_t b = n & 0x7F;
      n >>= 7;
      if (n) b |= 0x80;
      bytes.push_back(b);
    } while (n);
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  StreamBuilder& Header(std::int32_t root = 1) { return U8(0).I32(root).I32(-1).I32(1).I32(0); }
  StreamBuilder& Library(std::int32_t id, std::string_view name) { return U8(12).I32(id).Str(name); }
  StreamBuilder& End() { return U8(11); }
  StreamBuilder& Ref(std::int32_t id) { return U8(9).I32(id); }
  StreamBuilder& String(std::int32_t id, std::string_view s) { return U8(6).I32(id).Str(s); }
  StreamBuilder& Null() { return U8(10); }
  // ClassWithMembersAndTypes / SystemClassWithMembersAndTypes whose members are all Int32.
  StreamBuilder& IntClass(std::int32_t id, std::string_view name, std::initializer_list<std::string_view> members,
                          std::int32_t library = 0) {
    U8(library ? 5 : 4).I32(id).Str(name).I32(static_cast<std::int32_t>(members.size()));
    for (auto m : members) Str(m);
    for (std::size_t i = 0; i < members.size(); ++i) U8(0);
    for (std::size_t i = 0; i < members.size(); ++i) U8(8);
    if (library) I32(library);
    return *this;
  }
  // A class whose members are all declared Object (values follow as records).
  StreamBuilder& ObjectClass(std::int32_t id, std::string_view name, std::initializer_list<std::string_view> members) {
    U8(4).I32(id).Str(name).I32(static_cast<std::int32_t>(members.size()));
    for (auto m : members) Str(m);
    for (std::size_t i = 0; i < members.size(); ++i) U8(2);
    return *this;
  }
  StreamBuilder& ObjectArray(std::int32_t id, std::int32_t length) { return U8(16).I32(id).I32(length); }

  std::vector<std::uint8_t> bytes;
};

}  // namespace nrbf_test
