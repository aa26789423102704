// The bytes of a recorded session: what is written reads back the same, and a file with any
// one byte changed, cut short or with bytes after its end is refused with the offset named.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/ReplayFile.h"

using engine::input::InputEvent;
using Kind = engine::input::InputEvent::Kind;
using Thornquill::App::DecodeRecording;
using Thornquill::App::EncodeRecording;
using Thornquill::App::Recording;
using Thornquill::App::ReplayFrame;

namespace {

// One event of every kind, with values in every field the kind uses.
std::vector<InputEvent> EveryKind() {
  std::vector<InputEvent> out;
  // Walks the enum by number, so the event at index k has kind k; Sample relies on that to pick
  // single events. A kind without a case below still gets an event, with only its kind set.
  for (int k = 0; k < static_cast<int>(Kind::Count); ++k) {
    InputEvent e;
    e.kind = static_cast<Kind>(k);
    switch (e.kind) {
      case Kind::KeyDown:
      case Kind::KeyUp:
        e.code = 17 + k;
        break;
      case Kind::PadConnected:
      case Kind::PadDisconnected:
        e.code = k % 3;
        break;
      case Kind::MouseMoved:
      case Kind::ScreenSize:
        e.a = {12.5f + static_cast<float>(k), -3.25f};
        break;
      case Kind::MouseMotion:
        e.a = {640.f, 360.f};
        e.b = {-7.f, 2.5f};
        break;
      case Kind::MouseButtonDown:
      case Kind::MouseButtonUp:
      case Kind::TouchDown:
      case Kind::TouchMoved:
      case Kind::TouchUp:
        // Gives codes from -1 to 2, so the negative pointer has to survive the encoding as well.
        e.code = k % 4 - 1;  // the mouse's pointer is -1
        e.a = {100.f + static_cast<float>(k), 200.75f};
        break;
      case Kind::MouseWheel:
        e.a = {-1.5f, 0.f};
        break;
      case Kind::PadButtonDown:
      case Kind::PadButtonUp:
        e.code = 1;
        e.code2 = 5 + k % 2;
        break;
      case Kind::PadAxisMoved:
        e.code = 2;
        e.code2 = 3;
        e.a = {-0.875f, 0.f};
        break;
      case Kind::VirtualAxis:
        e.name = "Horizontal";
        e.a = {0.3f, 0.f};
        break;
      case Kind::VirtualButton:
        e.name = "Fire1";
        e.code = 1;
        break;
      case Kind::TextTyped:
        // Letters outside ASCII take several bytes each, so a length counted in characters would
        // cut the name short.
        e.name = "Zoë 狐";
        break;
      default:
        break;
    }
    out.push_back(e);
  }
  return out;
}

// Builds the recording that most tests here start from, often with its frames trimmed. The seed is
// the largest 64-bit value, and the bytes of the content hash all differ, so a swapped byte order
// would show.
Recording Sample() {
  Recording r;
  r.version = "thornquill 9.8.7";
  r.contentHash = 0x0123456789abcdefull;
  r.seed = 18446744073709551615ull;
  r.startScene = "menu";
  r.autoplay = true;
  r.size = {1920, 1080};
  r.language = "de";
  // The length 10 is given by hand because the content starts with a zero byte; without it the
  // string would end up empty.
  r.dataFiles = {{"fernhollow.dat", std::string("\0\1\2binary\xff", 10)}, {"prefs.json", "{\"a\": 1}"}};
  r.standing = {EveryKind()[static_cast<int>(Kind::ScreenSize)], EveryKind()[static_cast<int>(Kind::PadConnected)]};
  // More frames than one record holds, frame times that change and stay, events and clicks.
  for (int i = 0; i < 1500; ++i) {
    ReplayFrame f;
    // Frames 0 to 249 of each 500 keep one time, and the next 250 change it from frame to frame.
    f.deltaTime = i % 500 < 250 ? 1.f / 60.f : 0.0213f + static_cast<float>(i % 7) * 0.001f;
    // Events fall on frames 0, 97, 194 and so on, clicks on 5, 306, 607, 908 and 1209; the frames
    // between have neither.
    if (i % 97 == 0) f.events = EveryKind();
    if (i % 301 == 5) f.clicks = {"Canvas/Food/Eat#0", "GameOver/Restart#1"};
    // The product wraps at 64 bits; the factor is odd, so no two frames share a hash.
    f.hash = 0x9e3779b97f4a7c15ull * static_cast<std::uint64_t>(i + 1);
    r.frames.push_back(std::move(f));
  }
  return r;
}

// Compares field by field, so a failure names the field and, within the frames, the index. A field
// added to Recording or ReplayFrame has to be added here too, or its loss goes unnoticed.
void ExpectSame(const Recording& a, const Recording& b) {
  EXPECT_EQ(a.version, b.version);
  EXPECT_EQ(a.contentHash, b.contentHash);
  EXPECT_EQ(a.seed, b.seed);
  EXPECT_EQ(a.startScene, b.startScene);
  EXPECT_EQ(a.autoplay, b.autoplay);
  EXPECT_EQ(a.size, b.size);
  EXPECT_EQ(a.language, b.language);
  EXPECT_EQ(a.dataFiles, b.dataFiles);
  EXPECT_EQ(a.standing, b.standing);
  // Stops here when the counts differ, since the loop indexes both lists by the length of the
  // first.
  ASSERT_EQ(a.frames.size(), b.frames.size());
  for (std::size_t i = 0; i < a.frames.size(); ++i) {
    // Exact equality on purpose: a frame time rounded on its way through the file fails.
    EXPECT_EQ(a.frames[i].deltaTime, b.frames[i].deltaTime) << i;
    EXPECT_EQ(a.frames[i].events, b.frames[i].events) << i;
    EXPECT_EQ(a.frames[i].clicks, b.frames[i].clicks) << i;
    EXPECT_EQ(a.frames[i].hash, b.frames[i].hash) << i;
  }
}

// The offset a refusal names.
long OffsetIn(const std::string& error) {
  // Reads the number between "at byte " (8 characters) and the next ": ", so "damaged at byte 123:
  // ..." gives 123. Gives -1 when the phrase is missing or something other than digits stands
  // there, which callers see as a wrong offset.
  const std::size_t at = error.find("at byte ");
  if (at == std::string::npos) return -1;
  const std::size_t digits = at + 8, colon = error.find(": ", digits);
  if (colon == std::string::npos || colon == digits || error.find_first_not_of("0123456789", digits) != colon)
    return -1;
  return std::stol(error.substr(digits, colon - digits));
}

TEST(ReplayFile, WhatIsWrittenReadsBackTheSame) {
  const Recording r = Sample();
  std::string error;
  const auto back = DecodeRecording(EncodeRecording(r), &error);
  ASSERT_TRUE(back) << error;
  ExpectSame(r, *back);

  // A recording without frames, events or data files is valid and must come back just as empty.
  Recording empty;
  empty.version = "v";
  const auto none = DecodeRecording(EncodeRecording(empty), &error);
  ASSERT_TRUE(none) << error;
  ExpectSame(empty, *none);
}

TEST(ReplayFile, AHeaderTheGameCannotStartFromIsRefusedThoughItsChecksumHolds) {
  struct Case {
    const char* what;
    std::function<void(Recording&)> change;
  };
  const Case cases[] = {
      {"a window of no width", [](Recording& r) { r.size.x = 0; }},
      {"a window too tall", [](Recording& r) { r.size.y = 8193; }},
      {"a scene the game does not have", [](Recording& r) { r.startScene = "attic"; }},
      {"a data file in a folder", [](Recording& r) { r.dataFiles[0].name = "../fernhollow.dat"; }},
      {"a data file without a name", [](Recording& r) { r.dataFiles[1].name = ""; }},
  };
  for (const Case& c : cases) {
    Recording r = Sample();
    r.frames.resize(3);
    // The change is made before encoding, so the checksum is computed over the bad value and only
    // a check of the value itself can refuse it.
    c.change(r);
    std::string error;
    EXPECT_FALSE(DecodeRecording(EncodeRecording(r), &error)) << c.what;
    EXPECT_NE(error.find("damaged at byte"), std::string::npos) << c.what << ": " << error;
  }
}

TEST(ReplayFile, AFrameOfTheFixedTimeTakesLittleRoom) {
  Recording r;
  r.frames.resize(6000, ReplayFrame{1.f / 60.f, {}, {}, 42});
  // A flag, no events, no clicks and the hash: 11 bytes a frame.
  EXPECT_LT(EncodeRecording(r).size(), 6000u * 11u + 200u);
}

TEST(ReplayFile, AnyOneByteChangedIsRefusedNamingAnOffsetInTheFile) {
  Recording r = Sample();
  // Each byte is tried twice with a decode each time, so the time taken grows with the square of
  // the file size; fewer frames keep it bearable.
  r.frames.resize(700);  // two frame records
  const std::string good = EncodeRecording(r);
  for (std::size_t i = 0; i < good.size(); ++i) {
    // The lowest and the highest bit of the byte; an XOR with either always changes it.
    for (unsigned char flip : {0x01, 0x80}) {
      std::string bad = good;
      bad[i] = static_cast<char>(bad[i] ^ flip);
      std::string error;
      ASSERT_FALSE(DecodeRecording(bad, &error)) << "byte " << i << " changed was not noticed";
      const long at = OffsetIn(error);
      ASSERT_GE(at, 0) << error;
      // An offset equal to the file's size is allowed, because a file that seems cut short is
      // reported at its end.
      ASSERT_LE(static_cast<std::size_t>(at), good.size()) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos);
    }
  }
}

TEST(ReplayFile, ADamagedRecordIsNamedByWhereItStarts) {
  Recording r = Sample();
  const std::string good = EncodeRecording(r);
  // The last record is the end record: 5 bytes of head, the frame count (1500: two bytes)
  // and the last hash, 4 of checksum.
  const std::size_t endStart = good.size() - (5 + 2 + 8 + 4);
  std::string bad = good;
  // Skips the head (5) and the frame count (2) to hit the first byte of the hash. The record's
  // length stays right, so the checksum is what fails, and the offset named is the record's start,
  // not the changed byte.
  bad[endStart + 7] ^= 0x10;
  std::string error;
  ASSERT_FALSE(DecodeRecording(bad, &error));
  EXPECT_EQ(OffsetIn(error), static_cast<long>(endStart)) << error;
  EXPECT_NE(error.find("damaged"), std::string::npos) << error;
}

TEST(ReplayFile, ACutShortFileIsRefusedAsTruncatedAndBytesAfterTheEndAsDamaged) {
  Recording r = Sample();
  r.frames.resize(50);
  const std::string good = EncodeRecording(r);
  // The offset of a truncation is the length of what is left, not the start of the broken record.
  // Cuts to fewer than 10 bytes are not tried.
  for (std::size_t n = 10; n < good.size(); ++n) {
    std::string error;
    ASSERT_FALSE(DecodeRecording(good.substr(0, n), &error)) << n;
    EXPECT_NE(error.find("truncated at byte " + std::to_string(n)), std::string::npos) << error;
  }
  std::string error;
  // The offset is that of the first surplus byte, which is the length of the good file.
  EXPECT_FALSE(DecodeRecording(good + "x", &error));
  EXPECT_EQ(OffsetIn(error), static_cast<long>(good.size())) << error;
  // Only the first 8 bytes are replaced, so the refusal must come from the file's opening mark and
  // name byte 0.
  EXPECT_FALSE(DecodeRecording("TQREPLAX" + good.substr(8), &error));
  EXPECT_EQ(OffsetIn(error), 0) << error;
}

}  // namespace
