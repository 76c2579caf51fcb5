// The reader of ":pdaf:" traces against lines printed as the firmware prints them, from text that
// OpenSSL encodes.
#include "rig/hosts/camera/pdaf_trace_reader.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "rig/board/failure.h"

namespace rig::camera {
namespace {

// Four Base64 characters carry three bytes, so a full line of 108 holds 81 bytes; the 81-byte and
// 82-byte traces below sit on either side of that edge.
constexpr size_t kLineLength = 108;

std::string Base64(const std::vector<std::byte>& bytes) {
  // EVP_EncodeBlock ends its text with a NUL that its return value leaves out, so the string
  // starts one character longer and is then cut back. For 82 bytes that is 113 characters, then
  // 112.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
  text.resize(length);
  return text;
}

/// The lines of one trace, with 108 characters a middle line.
std::string Trace(int channel, long long index, const char* type,
                  const std::vector<std::byte>& data) {
  std::string lines = ":pdaf:{\"ch\":" + std::to_string(channel) +
                      ",\"index\":" + std::to_string(index) + ",\"type\":\"" + type +
                      "\",\"data\":\"..\n";
  const std::string text = Base64(data);
  for (size_t at = 0; at < text.size(); at += kLineLength) {
    // Text that ends exactly at a line's end closes on that line, with no empty line after it: for
    // 108 characters, 0 + 108 >= 108. Empty data would leave the trace unclosed, so callers pass
    // at least one byte.
    const bool last = at + kLineLength >= text.size();
    lines += ":pdaf:.." + text.substr(at, kLineLength) + (last ? "\"}\n" : "..\n");
  }
  return lines;
}

std::vector<std::byte> Bytes(size_t count, uint8_t seed) {
  std::vector<std::byte> bytes(count);
  // The sum wraps modulo 256. As 37 is odd, the pattern repeats only after 256 bytes, so a line of
  // 81 bytes that is lost or out of place changes the result.
  for (size_t i = 0; i < count; ++i) bytes[i] = std::byte(seed + i * 37);
  return bytes;
}

TEST(PdafTraceReader, DecodesEachTraceAmongOtherLines) {
  const auto record = Bytes(992 + 8 * 384, 3), map = Bytes(4144, 9);
  const std::string log =
      "PDAF:CH0 LOCAL_B   #00000012 <<< x >>>, SCALAR\n" + Trace(0, 12, "channel", record) +
      "another task's line\n" + Trace(5, 9'000'000'000, "focusmap", map) +
      Trace(1, 3, "channel", Bytes(3, 1)) + Trace(2, 4, "channel", Bytes(81, 2)) +
      Trace(2, 5, "channel", Bytes(82, 2));
  const std::vector<PdafTrace> traces = ReadPdafTraces(log);
  ASSERT_EQ(traces.size(), 5u);
  EXPECT_EQ(traces[0].channel, 0);
  EXPECT_EQ(traces[0].type, "channel");
  EXPECT_EQ(traces[0].data, record);
  // This index needs more than 32 bits, so a reader that narrows it fails here.
  EXPECT_EQ(traces[1].index, 9'000'000'000);
  EXPECT_EQ(traces[1].type, "focusmap");
  EXPECT_EQ(traces[1].data, map);
  EXPECT_EQ(traces[2].data, Bytes(3, 1));   // One line of four characters.
  EXPECT_EQ(traces[3].data, Bytes(81, 2));  // Exactly one full line.
  EXPECT_EQ(traces[4].data, Bytes(82, 2));  // A full line and a last one of one group.
}

TEST(PdafTraceReader, FailsTheRunForATraceThatIsCutOrNotBase64) {
  const std::string whole = Trace(0, 1, "channel", Bytes(300, 4));
  // Cuts off the last line, the only one with the closing quote and brace; what is left ends in a
  // line that promises more.
  const std::string cut = whole.substr(0, whole.rfind(":pdaf:"));
  EXPECT_THROW(ReadPdafTraces(cut), Failure);
  EXPECT_THROW(ReadPdafTraces(":pdaf:{\"ch\":0,\"index\":1,\"type\":\"channel\",\"data\":\"..\n"
                              ":pdaf:..ab*d\"}\n"),
               Failure);
  EXPECT_THROW(ReadPdafTraces(":pdaf:..QUJD..\n"), Failure) << "no opening line";
}

}  // namespace
}  // namespace rig::camera
