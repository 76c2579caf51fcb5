/*
 * Scans a log line by line and gathers the lines with the trace prefix into PdafTrace records. One
 * trace is open at a time: Opening parses its header, the following prefixed lines append their
 * text, and the closing line has Decode turn the joined text into bytes. Prefixed lines that do
 * not fit the expected form go to Fail.
 */
#include "rig/hosts/camera/pdaf_trace_reader.h"

#include <cstdio>
#include <optional>

#include <openssl/evp.h>

#include "rig/board/failure.h"

namespace rig::camera {
namespace {

constexpr std::string_view kPrefix = ":pdaf:";
constexpr std::string_view kData = "..";
constexpr std::string_view kClose = "\"}";

std::vector<std::byte> Decode(const std::string& text) {
  // Four characters carry three bytes, so 8 characters need room for 6.
  if (text.size() % 4 != 0) Fail(":pdaf: a base64 text of %zu characters", text.size());
  std::vector<std::byte> bytes(text.size() / 4 * 3);
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  if (length < 0) Fail(":pdaf: text that is not base64");
  // The decoder counts the padding as bytes.
  size_t padding = 0;
  // "QQ==" decodes to a length of 3; its two '=' are taken off again, which leaves one byte.
  for (auto c = text.rbegin(); c != text.rend() && *c == '=' && padding < 2; ++c) ++padding;
  bytes.resize(static_cast<size_t>(length) - padding);
  return bytes;
}

/// The first line of a trace: its channel, frame number and type.
std::optional<PdafTrace> Opening(std::string_view line) {
  PdafTrace trace{};
  char type[32] = {};
  long long index = 0;
  // sscanf needs a terminated string, which a view into the log is not.
  const std::string text(line);
  if (std::sscanf(text.c_str(),
                  ":pdaf:{\"ch\":%d,\"index\":%lld,\"type\":\"%31[^\"]\",\"data\":\"..",
                  &trace.channel, &index, type) != 3) {
    return std::nullopt;
  }
  trace.index = index;
  trace.type = type;
  return trace;
}

}  // namespace

std::vector<PdafTrace> ReadPdafTraces(std::string_view log) {
  std::vector<PdafTrace> traces;
  std::optional<PdafTrace> open;
  std::string text;
  while (!log.empty()) {
    const size_t end = log.find('\n');
    const std::string_view line = log.substr(0, end);
    // A last line without a newline uses up the whole rest, which ends the loop.
    log.remove_prefix(end == std::string_view::npos ? log.size() : end + 1);
    if (!line.starts_with(kPrefix)) continue;
    if (!open) {
      open = Opening(line);
      if (!open) Fail(":pdaf: a trace that does not open: %.*s", int(line.size()), line.data());
      continue;
    }
    std::string_view body = line.substr(kPrefix.size());
    if (!body.starts_with(kData))
      Fail(":pdaf: a line without data: %.*s", int(line.size()), line.data());
    body.remove_prefix(kData.size());
    const bool last = body.ends_with(kClose);
    const std::string_view end_mark = last ? kClose : kData;
    if (!body.ends_with(end_mark))
      Fail(":pdaf: a line that does not end: %.*s", int(line.size()), line.data());
    // The text is joined before decoding, so a line's share need not be a multiple of four
    // characters.
    text.append(body.substr(0, body.size() - end_mark.size()));
    if (!last) continue;
    open->data = Decode(text);
    traces.push_back(std::move(*open));
    open.reset();
    text.clear();
  }
  if (open)
    Fail(":pdaf: the trace of frame %lld is not closed", static_cast<long long>(open->index));
  return traces;
}

}  // namespace rig::camera
