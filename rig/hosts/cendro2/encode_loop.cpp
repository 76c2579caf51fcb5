/*
 * Feeds a client's frames to the encoder with a limit on how many are in flight, and matches
 * completions to frames by plane number. Both loops share one sending step, which adds the picture
 * to the source before the ENCODE goes out. The grouped loop waits for a whole group and reads its
 * results in frame order; the reordering loop counts outstanding frames itself and collects them
 * in the order they end.
 */
#include "rig/hosts/cendro2/encode_loop.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "cendro2/wire/commands.h"
#include "rig/hosts/cendro2/test_picture.h"

namespace rig {
namespace {

using namespace std::chrono_literals;
/// The firmware holds at most five ENCODEs of a client.
constexpr uint32_t kHeld = 4;

// Answers the plane number. Callers go up through the display numbers, since the source grows by
// one picture a call and is compared with the decoded stream later.
uint32_t Send(const EncodeLoop& loop, uint32_t n) {
  const std::vector<uint8_t> picture =
      loop.picture ? loop.picture(n) : MovingBox(loop.width, loop.height, n);
  loop.source.insert(loop.source.end(), picture.begin(), picture.end());
  return loop.client.Encode(loop.client_id, loop.codec, loop.record(n, picture));
}

}  // namespace

std::vector<uint32_t> EncodeHeld(const EncodeLoop& loop, uint32_t frames) {
  std::vector<uint32_t> statuses;
  // Ten frames go out as groups of 4, 4 and 2.
  for (uint32_t first = 0; first < frames; first += kHeld) {
    const size_t before = loop.client.completions().size();
    std::vector<uint32_t> planes;
    for (uint32_t n = first; n < std::min(frames, first + kHeld); ++n)
      planes.push_back(Send(loop, n));
    // The client's count runs from its construction, so the target is the earlier total plus this
    // group: 4 there already and 2 sent make 6.
    loop.client.AwaitCompletions(before + planes.size(), 2s);
    for (const uint32_t plane : planes) {
      const uint32_t status = loop.client.For(plane).at(0).status;
      statuses.push_back(status);
      if (status == cendro::wire::kDone) loop.collect(loop.client.AreaOf(plane));
    }
  }
  return statuses;
}

std::vector<uint32_t> EncodeWithReordering(const EncodeLoop& loop, uint32_t frames) {
  std::map<uint32_t, uint32_t> number_of_plane;
  std::vector<uint32_t> order;
  size_t seen = loop.client.completions().size();
  size_t outstanding = 0;
  // Resumes at the first completion not yet looked at, so each one is handled once. Slice reports
  // and the COMPLETE's own completion are passed over without touching the count.
  const auto take = [&] {
    for (; seen < loop.client.completions().size(); ++seen) {
      const EncoderClient::Completion& completion = loop.client.completions()[seen];
      if (completion.code != cendro::wire::kEncodeDone) continue;
      --outstanding;
      order.push_back(number_of_plane.at(completion.plane_number));
      if (completion.status == cendro::wire::kDone)
        loop.collect(loop.client.AreaOf(completion.plane_number));
    }
  };
  for (uint32_t n = 0; n < frames; ++n) {
    if (outstanding == kHeld) {
      loop.client.AwaitCompletions(loop.client.completions().size() + 1, 2s);
      take();
    }
    // The number and the count are entered before take() runs, because at() throws for a plane it
    // does not know and the count is unsigned.
    number_of_plane[Send(loop, n)] = n;
    ++outstanding;
    take();
  }
  // Names the last display number, so this expects at least one frame.
  loop.client.Complete(loop.client_id, loop.codec, frames - 1);
  while (outstanding != 0) {
    loop.client.AwaitCompletions(loop.client.completions().size() + 1, 2s);
    take();
  }
  return order;
}

}  // namespace rig
