/*
 * Converts a Recording to and from a binary format. A file is a fixed mark and a format version,
 * followed by records that each carry a type, a length, a payload and a checksum. Writer and
 * Reader mirror each other field by field, so a change to one needs the same change in the other
 * and makes older files unreadable unless the format version changes too. Decoding checks a
 * record's length, checksum and place in the sequence before it reads the payload, and returns
 * either a complete Recording or an error with a byte offset. Saving and loading wrap this with
 * whole-file access.
 */
#include "app/ReplayFile.h"

#include <array>
#include <cstring>
#include <sstream>

#include "engine/core/AtomicFile.h"

namespace Thornquill::App {
namespace {

using engine::input::InputEvent;
using Kind = engine::input::InputEvent::Kind;

constexpr char kMagic[8] = {'T', 'Q', 'R', 'E', 'P', 'L', 'A', 'Y'};
// Eight bytes of mark and two of format version, so the first record starts at byte 10.
constexpr std::size_t kPreamble = sizeof kMagic + 2;
// Splits long sessions into several records, each with its own checksum: 1500 frames become 600,
// 600 and 300.
constexpr std::size_t kFramesPerRecord = 600;
// These letters are stored in the file, so changing one breaks existing recordings.
enum RecordType : std::uint8_t { kHeader = 'H', kDataFile = 'D', kStanding = 'S', kFrames = 'F', kEnd = 'E' };
// Set on a frame that stores its own frame time; without it the frame reuses the time of the one
// before.
enum FrameFlags : std::uint8_t { kNewDeltaTime = 1 };
// The window sizes the game opens (as --size takes them).
constexpr std::uint64_t kMinSide = 64, kMaxSide = 8192;

// --- writing ------------------------------------------------------------------------------

class Writer {
 public:
  void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
  // The lowest byte goes first whatever the host's byte order: 0x01020304 is written as 04 03 02
  // 01.
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void U64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // Writes the bit pattern and not a decimal text, so the value comes back exactly, which a replay
  // needs to reach the same hashes.
  void F32(float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    U32(bits);
  }
  // Seven bits per byte, lowest group first, with the top bit meaning that more follow. 300
  // becomes AC 02: its low seven bits are 2C, plus the marker, then 300 >> 7 is 2. Values below
  // 128 take one byte.
  void Var(std::uint64_t v) {
    while (v >= 0x80) {
      U8(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    U8(static_cast<std::uint8_t>(v));
  }
  // Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
  // become 0, 1, 2, 3. Without it -1 would take ten bytes.
  void SignedVar(std::int64_t v) { Var((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63)); }
  void Str(std::string_view s) {
    Var(s.size());
    out_.append(s.data(), s.size());
  }
  // Writes the kind and then just the fields listed for that kind; anything else set on the event
  // is lost. The order must match Reader::Event. The kind is stored as its number, so reordering
  // the enum changes what existing files mean.
  void Event(const InputEvent& e) {
    U8(static_cast<std::uint8_t>(e.kind));
    switch (e.kind) {
      case Kind::KeyDown:
      case Kind::KeyUp:
      case Kind::PadConnected:
      case Kind::PadDisconnected:
        SignedVar(e.code);
        break;
      case Kind::MouseMoved:
      case Kind::ScreenSize:
        F32(e.a.x);
        F32(e.a.y);
        break;
      case Kind::MouseMotion:
        F32(e.a.x);
        F32(e.a.y);
        F32(e.b.x);
        F32(e.b.y);
        break;
      case Kind::MouseButtonDown:
      case Kind::MouseButtonUp:
      case Kind::TouchDown:
      case Kind::TouchMoved:
      case Kind::TouchUp:
        SignedVar(e.code);
        F32(e.a.x);
        F32(e.a.y);
        break;
      case Kind::MouseWheel:
        F32(e.a.x);
        break;
      case Kind::FocusLost:
      case Kind::FocusGained:
      case Kind::TextBackspace:
      case Kind::Count:
        break;
      case Kind::TextTyped:
        Str(e.name);
        break;
      case Kind::PadButtonDown:
      case Kind::PadButtonUp:
        SignedVar(e.code);
        SignedVar(e.code2);
        break;
      case Kind::PadAxisMoved:
        SignedVar(e.code);
        SignedVar(e.code2);
        F32(e.a.x);
        break;
      case Kind::VirtualAxis:
        Str(e.name);
        F32(e.a.x);
        break;
      case Kind::VirtualButton:
        Str(e.name);
        // A nonzero code is stored as 1, because the reader refuses values other than 0 and 1.
        U8(e.code != 0 ? 1 : 0);
        break;
    }
  }
  std::string& Bytes() { return out_; }

 private:
  std::string out_;
};

// Adds nine bytes around the payload: one for the type, four for the length and four for the
// checksum. The checksum covers type and length too, so damage there is noticed as well.
void AppendRecord(std::string& file, RecordType type, const std::string& payload) {
  Writer w;
  w.U8(type);
  w.U32(static_cast<std::uint32_t>(payload.size()));
  w.Bytes() += payload;
  w.U32(Crc32(w.Bytes()));
  file += w.Bytes();
}

// --- reading ------------------------------------------------------------------------------

class Reader {
 public:
  // `base` is where `data` starts in the file, so the offsets in error messages refer to the whole
  // file. A failure sticks: later reads return zero or empty values and the first offset is kept,
  // so a caller can read a whole record and test Ok() once.
  Reader(std::string_view data, std::size_t base) : data_(data), base_(base) {}
  bool Ok() const { return ok_; }
  bool AtEnd() const { return pos_ == data_.size(); }
  std::size_t Offset() const { return base_ + pos_; }
  std::size_t Left() const { return data_.size() - pos_; }
  // The first failure's offset.
  std::size_t FailedAt() const { return failedAt_; }
  void Fail() {
    if (ok_) failedAt_ = Offset();
    ok_ = false;
  }
  std::uint8_t U8() {
    if (!ok_ || Left() < 1) return Fail(), 0;
    return static_cast<std::uint8_t>(data_[pos_++]);
  }
  std::uint32_t U32() {
    if (!ok_ || Left() < 4) return Fail(), 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(data_[pos_++])) << (8 * i);
    return v;
  }
  std::uint64_t U64() {
    if (!ok_ || Left() < 8) return Fail(), 0;
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(data_[pos_++])) << (8 * i);
    return v;
  }
  float F32() {
    const std::uint32_t bits = U32();
    float v = 0.f;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // Undoes Writer::Var. The shift runs from 0 to 63 in steps of seven, so at most ten bytes are
  // read, and a tenth byte that still announces more is a failure.
  std::uint64_t Var() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = U8();
      if (!ok_) return 0;
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    return Fail(), 0;
  }
  // Undoes the folding of Writer::SignedVar: 3 gives 1 ^ -1, which is -2.
  std::int64_t SignedVar() {
    const std::uint64_t v = Var();
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
  }
  // A number outside the 32-bit range is a failure and is not cut down to some other key or button
  // code.
  std::int32_t Int32() {
    const std::int64_t v = SignedVar();
    if (v < INT32_MIN || v > INT32_MAX) return Fail(), 0;
    return static_cast<std::int32_t>(v);
  }
  std::string Str() {
    const std::uint64_t n = Var();
    // The length comes from the file, so it is compared with the bytes left before anything is
    // copied or the position moves.
    if (!ok_ || n > Left()) return Fail(), std::string();
    std::string s(data_.substr(pos_, n));
    pos_ += n;
    return s;
  }
  InputEvent Event() {
    InputEvent e;
    const std::uint8_t kind = U8();
    // Count is the number of kinds, so it and anything above it is refused before the cast is used
    // in the switch.
    if (!ok_ || kind >= static_cast<std::uint8_t>(Kind::Count)) return Fail(), e;
    e.kind = static_cast<Kind>(kind);
    switch (e.kind) {
      case Kind::KeyDown:
      case Kind::KeyUp:
      case Kind::PadConnected:
      case Kind::PadDisconnected:
        e.code = Int32();
        break;
      case Kind::MouseMoved:
      case Kind::ScreenSize:
        e.a = {F32(), 0.f};
        e.a.y = F32();
        break;
      case Kind::MouseMotion:
        e.a.x = F32();
        e.a.y = F32();
        e.b.x = F32();
        e.b.y = F32();
        break;
      case Kind::MouseButtonDown:
      case Kind::MouseButtonUp:
      case Kind::TouchDown:
      case Kind::TouchMoved:
      case Kind::TouchUp:
        e.code = Int32();
        e.a.x = F32();
        e.a.y = F32();
        break;
      case Kind::MouseWheel:
        e.a.x = F32();
        break;
      case Kind::FocusLost:
      case Kind::FocusGained:
      case Kind::TextBackspace:
      case Kind::Count:
        break;
      case Kind::PadButtonDown:
      case Kind::PadButtonUp:
        e.code = Int32();
        e.code2 = Int32();
        break;
      case Kind::PadAxisMoved:
        e.code = Int32();
        e.code2 = Int32();
        e.a.x = F32();
        break;
      case Kind::VirtualAxis:
        e.name = Str();
        e.a.x = F32();
        break;
      case Kind::TextTyped:
        e.name = Str();
        break;
      case Kind::VirtualButton:
        e.name = Str();
        if (const std::uint8_t held = U8(); held > 1)
          Fail();
        else
          e.code = held;
        break;
    }
    return e;
  }
  std::vector<InputEvent> Events() {
    std::vector<InputEvent> out;
    const std::uint64_t n = Var();
    if (n > Left()) return Fail(), out;  // every event takes a byte at least
    // Stops at the first failure, so a bad event does not fill the list with empty ones up to the
    // announced count.
    for (std::uint64_t i = 0; i < n && ok_; ++i) out.push_back(Event());
    return out;
  }

 private:
  std::string_view data_;
  std::size_t base_;
  std::size_t pos_ = 0;
  bool ok_ = true;
  std::size_t failedAt_ = 0;
};

std::string At(const char* what, std::size_t offset, std::string_view why) {
  std::ostringstream s;
  s << what << " at byte " << offset << ": " << why;
  return s.str();
}

}  // namespace

// The common CRC-32 as zlib computes it, with the polynomial in reflected form and the value
// inverted at start and end. "123456789" gives CBF43926 and empty input gives 0. The table is
// built once, on the first call.
std::uint32_t Crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      // Handles one bit per turn, so each table entry holds the effect of a whole byte and the
      // loop below needs one lookup per byte.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char ch : bytes) crc = table[(crc ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// Writes the records in the one order DecodeRecording accepts: header, data files, standing
// events, frames, end. It does not check the values, so a recording with, say, a start scene other
// than "menu" or "game" encodes but is refused on reading.
std::string EncodeRecording(const Recording& r) {
  std::string file(kMagic, sizeof kMagic);
  // The version takes two bytes, low byte first, and so has to fit in 16 bits.
  file.push_back(static_cast<char>(Recording::kFormatVersion & 0xFF));
  file.push_back(static_cast<char>(Recording::kFormatVersion >> 8));

  Writer h;
  h.Str(r.version);
  h.U64(r.contentHash);
  h.U64(r.seed);
  h.Str(r.startScene);
  h.U8(r.autoplay ? 1 : 0);
  h.Var(static_cast<std::uint64_t>(r.size.x));
  h.Var(static_cast<std::uint64_t>(r.size.y));
  h.Str(r.language);
  AppendRecord(file, kHeader, h.Bytes());

  for (const ReplayDataFile& f : r.dataFiles) {
    Writer d;
    d.Str(f.name);
    d.Str(f.bytes);
    AppendRecord(file, kDataFile, d.Bytes());
  }

  Writer s;
  s.Var(r.standing.size());
  for (const InputEvent& e : r.standing) s.Event(e);
  AppendRecord(file, kStanding, s.Bytes());

  // Kept outside the loop so that a frame time carries over from one record to the next; the
  // decoder does the same. With a steady frame time the four bytes are written once, and later
  // frames spend only their flag byte on it.
  bool haveDelta = false;
  float lastDelta = 0.f;
  // A recording without frames gets no frame record at all, which the decoder accepts.
  for (std::size_t first = 0; first < r.frames.size(); first += kFramesPerRecord) {
    const std::size_t n = std::min(kFramesPerRecord, r.frames.size() - first);
    Writer f;
    f.Var(n);
    for (std::size_t i = first; i < first + n; ++i) {
      const ReplayFrame& fr = r.frames[i];
      // Bitwise comparison: a frame time of the same bits need not be written again.
      const bool same = haveDelta && std::memcmp(&fr.deltaTime, &lastDelta, sizeof lastDelta) == 0;
      f.U8(same ? 0 : kNewDeltaTime);
      if (!same) f.F32(fr.deltaTime);
      haveDelta = true;
      lastDelta = fr.deltaTime;
      f.Var(fr.events.size());
      for (const InputEvent& e : fr.events) f.Event(e);
      f.Var(fr.clicks.size());
      for (const std::string& c : fr.clicks) f.Str(c);
      f.U64(fr.hash);
    }
    AppendRecord(file, kFrames, f.Bytes());
  }

  // Repeats the frame count and the last hash. If a whole frame record were missing, the remaining
  // ones would still pass their checksums, and this is what would reveal it.
  Writer e;
  e.Var(r.frames.size());
  e.U64(r.frames.empty() ? 0 : r.frames.back().hash);
  AppendRecord(file, kEnd, e.Bytes());
  return file;
}

// On failure the message is stored if `error` is not null, and the partly filled recording is
// dropped. On success `error` is not touched.
std::optional<Recording> DecodeRecording(std::string_view bytes, std::string* error) {
  auto fail = [&](std::string message) -> std::optional<Recording> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return fail(At("not a replay file", 0, "it does not begin with TQREPLAY"));
  if (bytes.size() < kPreamble) return fail(At("truncated", bytes.size(), "the file ends inside its format version"));
  // Each char goes through uint8_t first; where char is signed, a byte of 0x80 or more would
  // otherwise turn negative and spoil the upper bits.
  const unsigned format =
      static_cast<std::uint8_t>(bytes[8]) | (static_cast<unsigned>(static_cast<std::uint8_t>(bytes[9])) << 8);
  if (format != Recording::kFormatVersion) {
    std::ostringstream s;
    s << "format version " << format << " is not the one this game reads (" << Recording::kFormatVersion << ")";
    return fail(At("unreadable", 8, s.str()));
  }

  Recording r;
  std::size_t pos = kPreamble;
  RecordType expected = kHeader;  // the first record; then data files, standing, frames, end
  bool haveDelta = false;
  float lastDelta = 0.f;
  std::uint64_t endFrames = 0, endHash = 0;
  std::size_t endStart = 0;
  bool ended = false;
  while (!ended) {
    const std::size_t start = pos;
    // A record starts with five bytes, its type and length. pos never passes the end of the data,
    // so the subtraction cannot wrap.
    if (bytes.size() - pos < 5) return fail(At("truncated", bytes.size(), "the file ends before its end record"));
    Reader head(bytes.substr(pos, 5), pos);
    const auto type = static_cast<RecordType>(head.U8());
    const std::uint32_t length = head.U32();
    // The length is widened before 4 is added, so one near the 32-bit limit does not wrap to a
    // small number where size_t has 64 bits.
    if (bytes.size() - pos - 5 < static_cast<std::size_t>(length) + 4)
      return fail(At("truncated", bytes.size(), "the file ends inside a record"));
    const std::string_view whole = bytes.substr(pos, 5 + length);
    Reader crcReader(bytes.substr(pos + 5 + length, 4), pos + 5 + length);
    // Compared before the payload is read, so a damaged record is reported as such at its start
    // and not as some odd value inside it.
    if (crcReader.U32() != Crc32(whole)) return fail(At("damaged", start, "the record's checksum does not match"));
    pos += 5 + length + 4;

    bool allowed = false;
    // `expected` names the stage, not one exact type: after the header any number of data files
    // may come until the standing events, and after those any number of frame records until the
    // end. A type byte that matches no known record is refused here too, so the switch below needs
    // no default.
    switch (expected) {
      case kHeader:
        allowed = type == kHeader;
        break;
      case kDataFile:
        allowed = type == kDataFile || type == kStanding;
        break;
      default:
        allowed = type == kFrames || type == kEnd;
        break;
    }
    if (!allowed) return fail(At("damaged", start, "a record is out of place"));

    // Limited to this record's payload, so a wrong count or length inside it cannot run on into
    // the checksum or the next record.
    Reader in(bytes.substr(start + 5, length), start + 5);
    switch (type) {
      case kHeader:
        r.version = in.Str();
        r.contentHash = in.U64();
        r.seed = in.U64();
        r.startScene = in.Str();
        if (const std::uint8_t flags = in.U8(); flags > 1)
          in.Fail();
        else
          r.autoplay = flags != 0;
        // Both sides are read even when the first is out of range; the failure is remembered and
        // reported after the switch.
        for (int* side : {&r.size.x, &r.size.y})
          if (const std::uint64_t v = in.Var(); v < kMinSide || v > kMaxSide)
            in.Fail();
          else
            *side = static_cast<int>(v);
        r.language = in.Str();
        if (r.startScene != "menu" && r.startScene != "game") in.Fail();
        expected = kDataFile;
        break;
      case kDataFile: {
        ReplayDataFile f;
        f.name = in.Str();
        f.bytes = in.Str();
        // A bare file name: the replay writes it into a folder of its own.
        if (in.Ok() &&
            (f.name.empty() || f.name == "." || f.name == ".." || f.name.find_first_of("/\\") != std::string::npos))
          in.Fail();
        r.dataFiles.push_back(std::move(f));
        break;
      }
      case kStanding:
        r.standing = in.Events();
        expected = kFrames;
        break;
      case kFrames: {
        const std::uint64_t n = in.Var();
        // A frame takes at least eleven bytes (flags, two counts and the hash), so a count above
        // the bytes left cannot be right.
        if (n > in.Left()) in.Fail();
        for (std::uint64_t i = 0; i < n && in.Ok(); ++i) {
          ReplayFrame fr;
          const std::uint8_t flags = in.U8();
          // Unknown flag bits are refused, and so is a first frame without a time of its own, as
          // there is no earlier one to reuse.
          if (flags > kNewDeltaTime || (!(flags & kNewDeltaTime) && !haveDelta)) in.Fail();
          fr.deltaTime = (flags & kNewDeltaTime) ? in.F32() : lastDelta;
          haveDelta = true;
          lastDelta = fr.deltaTime;
          fr.events = in.Events();
          const std::uint64_t clicks = in.Var();
          if (clicks > in.Left()) in.Fail();
          for (std::uint64_t c = 0; c < clicks && in.Ok(); ++c) fr.clicks.push_back(in.Str());
          fr.hash = in.U64();
          r.frames.push_back(std::move(fr));
        }
        break;
      }
      case kEnd:
        endStart = start;
        endFrames = in.Var();
        endHash = in.U64();
        ended = true;
        break;
    }
    // The one check for all reads of this record. The test after it catches the opposite case, a
    // payload that reads well but has bytes left over.
    if (!in.Ok()) return fail(At("damaged", in.FailedAt(), "a value does not read"));
    if (!in.AtEnd()) return fail(At("damaged", in.Offset(), "a record is longer than what it holds"));
  }
  if (pos != bytes.size()) return fail(At("damaged", pos, "bytes follow the end record"));
  // An empty recording has to state zero frames and a hash of 0, just as EncodeRecording writes
  // it.
  if (endFrames != r.frames.size() || endHash != (r.frames.empty() ? 0 : r.frames.back().hash))
    return fail(At("damaged", endStart, "the end record does not match the frames"));
  return r;
}

// Encodes everything in memory and hands it over in a single write. `error` may be null and is set
// only on failure.
bool SaveRecording(const std::filesystem::path& path, const Recording& recording, std::string* error) {
  const std::string bytes = EncodeRecording(recording);
  const engine::FileResult result = engine::WriteFileAtomically(path, std::string_view(bytes));
  if (!result.ok && error) *error = result.error;
  return result.ok;
}

// The view is valid only as long as `bytes` lives, which is enough because the decoded Recording
// holds its own copies of the strings. An unreadable file and a malformed one both return nothing;
// the error text tells them apart.
std::optional<Recording> LoadRecording(const std::filesystem::path& path, std::string* error) {
  const auto bytes = engine::ReadWholeFile(path, error);
  if (!bytes) return std::nullopt;
  return DecodeRecording(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), error);
}

}  // namespace Thornquill::App
