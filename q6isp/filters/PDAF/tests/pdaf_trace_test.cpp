/*
 * These tests check what the focus filter writes for later inspection: text lines in the log and
 * packed binary records. Log output goes through a logger built on a capture function, is split
 * into lines and compared with fixed text or with OpenSSL's Base64. The binary records are filled
 * from a small fixture and compared field by field, including rounding, clamping and the wrap of
 * the history ring.
 */
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "q6isp/filters/PDAF/PDAFDebug.h"
#include "q6isp/filters/PDAF/engine/PDAFController.h"
#include "q6isp/filters/PDAF/engine/PDAFROIManager.h"
#include "q6isp/filters/PDAF/engine/PDAFScene.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/filters/PDAF/pdaf_debug_codes.h"
#include "vrn/core/CLogger.h"

namespace PDAF {
namespace {

// The logger takes a plain function with no context argument, so the destination has to be a
// global. One capture can be active at a time.
std::string* captured = nullptr;

int Capture(const char* format, va_list arguments) {
  // Longer output is cut to 511 characters, while the returned length is that of the full text.
  char line[512];
  const int length = std::vsnprintf(line, sizeof(line), format, arguments);
  if (captured != nullptr) *captured += line;
  return length;
}

/// The log lines printed while it lives.
class LogCapture {
 public:
  LogCapture() : logger_(&Capture, &std::vsnprintf) { captured = &text_; }
  // The pointer is cleared before the text is destroyed, so later output is dropped instead of
  // written to a dead string.
  ~LogCapture() { captured = nullptr; }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    size_t start = 0;
    // Text after the last newline is not returned, so a line counts only once it has been ended.
    for (size_t end; (end = text_.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(text_.substr(start, end - start));
    }
    return lines;
  }

 private:
  std::string text_;
  CLogger logger_;
};

std::string OpenSSLBase64(const std::vector<uint8_t>& bytes) {
  // Each started group of 3 bytes takes 4 characters, and EVP_EncodeBlock also writes a
  // terminating zero that its result does not count. For 82 bytes this is 112 + 1, and the resize
  // drops the extra one.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                     static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(length));
  return out;
}

std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  // The odd factor makes the bytes run through all 256 values before they repeat.
  for (size_t k = 0; k < size; ++k) bytes[k] = static_cast<uint8_t>(k * 37 + 11);
  return bytes;
}

TEST(PDAFTrace, Base64LinesCarryTheStandardEncodingWithTheLastLineFormatOnTheLast) {
  struct Case {
    size_t size;
    size_t lines;
  };
  // A line of 108 characters holds 81 bytes. So 81 bytes fill one line with no empty one after it,
  // 82 need a second, and 500 need 7. One byte covers the padding.
  for (const Case& c : {Case{3, 1}, Case{81, 1}, Case{82, 2}, Case{1, 1}, Case{500, 7}}) {
    const std::vector<uint8_t> bytes = Pattern(c.size);
    LogCapture log;
    Trace::PrintBase64Buffer(bytes.data(), bytes.size(), "M[%s]\n", "L[%s]\n", 108);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), c.lines) << c.size;
    std::string joined;
    for (size_t k = 0; k < lines.size(); ++k) {
      const std::string& line = lines[k];
      EXPECT_EQ(line[0], k + 1 == lines.size() ? 'L' : 'M') << c.size;
      // Removes the two characters in front and the closing bracket, so only the encoded text is
      // joined.
      const std::string body = line.substr(2, line.size() - 3);
      if (k + 1 < lines.size()) EXPECT_EQ(body.size(), 108u);
      joined += body;
    }
    EXPECT_EQ(joined, OpenSSLBase64(bytes)) << c.size;
  }
}

TEST(PDAFTrace, AChannelTraceIsOneObjectOfHeaderAndCountedTiles) {
  Trace::Channel trace{};
  Trace::Channel::Set(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, trace);
  EXPECT_EQ(trace.version, Trace::kChannelVersion);
  EXPECT_EQ(trace.slot, 1);
  // Three regions of 16 × 16 tiles count 768 tiles: the print holds 384.
  for (Trace::RegionHeader& region : trace.regions) region.tiles = 16 | 16u << 16;
  trace.channel = 2;
  trace.frameNumber[0] = 77;
  LogCapture log;
  Trace::Channel::Print(trace);
  const std::vector<std::string> lines = log.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], ":pdaf:{\"ch\":2,\"index\":77,\"type\":\"channel\",\"data\":\"..");
  EXPECT_EQ(lines.back().substr(lines.back().size() - 2), "\"}");
  size_t characters = 0;
  for (size_t k = 1; k < lines.size(); ++k) {
    characters += lines[k].size() - 10;  // ":pdaf:..", then ".." or "\"}"
  }
  // The payload is the header and 8 bytes for each of the 384 tiles, encoded as one run, so
  // padding can occur only at its end.
  EXPECT_EQ(characters, 4 * ((Trace::Channel::kHeaderSize + 8 * 384 + 2) / 3));
}

/// A 4032 × 3024 sensor with nothing measured.
struct DebugFixture {
  DebugFixture() : scene(std::make_unique<Scene>()), record(std::make_unique<Debug::Metadata>()) {
    sensor.width = 4032;
    sensor.height = 3024;
    sensor.binX = sensor.binY = 1;
    frame.focusPos = 120;
    output.frameInfo = frame;
    output.status = TRACKING;
    output.targetPos = 130.53f;
    output.focusPos = 120;
    output.focusPosGoal = 131;
  }
  Sensor sensor{};
  FrameInfo frame{};
  Output output{};
  ROIManager rois;
  Controller controller;
  std::unique_ptr<Scene> scene;
  std::unique_ptr<Debug::Metadata> record;
};

TEST(PDAFDebug, HistoryRestartsOnANewRecordAndHoldsTheLast288) {
  DebugFixture f;
  auto save = [&] {
    Debug::Metadata::Save(&f.sensor, &f.frame, *f.scene, &f.rois, &f.controller, &f.output,
                          *f.record);
  };
  save();
  EXPECT_EQ(f.record->version, Debug::kMetadataVersion);
  EXPECT_EQ(f.record->history.count, 1);
  EXPECT_EQ(f.record->history.index, 0);
  // This makes 289 saves in all. The count stops at the capacity of 288, while the index names the
  // entry written last and wraps from 287 to 0.
  for (int k = 1; k < 289; ++k) save();
  EXPECT_EQ(f.record->history.count, 288);
  EXPECT_EQ(f.record->history.index, 0);  // the 289th overwrote entry 0
  f.record->version = 0;                  // the channel turned its debug bit off
  save();
  EXPECT_EQ(f.record->history.count, 1);
  EXPECT_EQ(f.record->history.index, 0);
}

TEST(PDAFDebug, TilesPackDefocusConfidenceAndCountWithinTheirFields) {
  PixelEngine::TileResult result{};
  result.cell = {.weight = 100,
                 .support = 20,
                 .defocus = -1.5625f,
                 .gainError = 0,
                 .blendWeight = 0,
                 .flags = 0x21,
                 .pad = {}};
  result.miniMapLevel = 77;
  // Slot 0: -12.5 rounds away from zero to -13; (100 + 31) / 32 = 4; (20 + 7) / 8 = 3.
  const Debug::Tile cell = Debug::PackTile(result, 0);
  // The defocus takes the low 12 bits in two's complement, in eighths: -1.5625 x 8 = -12.5. The
  // confidence follows from bit 12 and the count from bit 23.
  EXPECT_EQ(cell.word, (-13 & 0xFFF) | 4u << 12 | 3u << 23);
  EXPECT_EQ(cell.flags, 0x21);
  EXPECT_EQ(cell.texture, 77);
  // Slot 1: defocus and confidence held to their fields; a count reaching 512 is written as 0.
  struct Case {
    uint32_t contrast, count;
  };
  for (const Case& c : {Case{1990, 509}, Case{2000, 0}}) {
    result.map = {.confidence = 70000,
                  .contrast = c.contrast,
                  .defocus = 300,
                  .zero = {},
                  .flags = 0x20,
                  .pad = {}};
    // The defocus of 300 x 8 = 2400 is held at 2047, the largest signed 12-bit value. The
    // confidence of 70000 / 32 is over 2187 and is held at 2047, the largest its 11 bits can take.
    EXPECT_EQ(Debug::PackTile(result, 1).word, 2047u | 2047u << 12 | c.count << 23) << c.contrast;
  }
}

TEST(PDAFDebug, OutputRecordPacksFixedPointAndFlags) {
  DebugFixture f;
  // The fixture copied the frame into the output when it was built, so changes have to be made on
  // the output's copy.
  f.output.frameInfo.lux = 2000;
  f.output.frameInfo.flashState = 3;
  f.output.focusStable = 1;
  f.output.speed = -0.75f;
  f.output.frameInfo.levelA = -7.5f;
  Debug::Output packed{};
  Debug::Output::save(packed, f.output);
  // The status is in bits 0-2, the flash state in bits 3-4 and the lux from bit 5, where 2000 is
  // held at 1023.
  EXPECT_EQ(packed.statusWord, 4 | 3 << 3 | 1023 << 5);
  EXPECT_EQ(packed.targetPos, 2088);  // 130.53 × 16 = 2088.48
  // Speed is stored in 1/128 steps: -0.75 x 128 = -96.
  EXPECT_EQ(packed.speed, -96);
  EXPECT_EQ(packed.focusPosGoal, 131);
  EXPECT_EQ(packed.flags, 1 << 3 | 15 << 8);  // stable; a NOTSET focus ROI codes as 15
  EXPECT_EQ(packed.levelA, -4);               // -7 >> 1
}

}  // namespace
}  // namespace PDAF
