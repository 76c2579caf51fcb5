// Boots the video encoder's image, configures an H.264 and an HEVC client, and runs their frames
// through the three stages of the encoder block, holding every completion against what the host
// asked for and the block's own counts. Both streams must decode, by ffmpeg, to their source.
// Leaves the log, out.h264, out.hevc and source.yuv (planar 4:2:0) behind.
#include <algorithm>
#include <fstream>
#include <map>
#include <span>

#include "rig/hosts/cendro2/avc_stream.h"
#include "rig/hosts/cendro2/encoder_board.h"
#include "rig/hosts/cendro2/encoder_client.h"
#include "rig/hosts/cendro2/hevc_stream.h"
#include "rig/hosts/cendro2/test_picture.h"
#include "rig/hosts/ffmpeg/ffmpeg.h"
#include "rig/runs/run.h"

namespace rig {
namespace {

namespace wire = cendro::wire;
using Completion = EncoderClient::Completion;

// These two ids tell the streams' completions apart in EncodesOf, so they must differ from each
// other. They must also differ from 99, which BadRequests uses as a client that was never
// configured.
constexpr uint32_t kAvcClient = 0x41, kHevcClient = 0x48;
// Must stay a multiple of four: EncodeBoth sends whole groups of four, so 10 here would send 12
// frames and fail the count checks. Later steps number their frames on from it, 12 in
// TranscoderError and 13 to 18 in BadRequests.
constexpr uint32_t kFrames = 12;
constexpr uint32_t kIdr = 3, kP = 1, kFirmwareDecides = 5;

// The `rig::` on the call is needed: this overload hides the three-argument one from an
// unqualified lookup inside the unnamed namespace.
std::vector<uint8_t> MovingBox(const AvcStream& stream, uint32_t number) {
  return rig::MovingBox(stream.settings().width, stream.settings().height, number);
}

/// The client's ENCODE completions: frame order, and how many were not `status`.
struct EncodeResult {
  std::vector<uint32_t> planes;
  size_t others = 0;
};

// Entries before `from` are skipped, so a caller can pass the list's size from before its own
// commands. A completion with another status still enters `planes`, which keeps the check on order
// separate from the check on status.
EncodeResult EncodesOf(const EncoderClient& client, uint32_t client_id, uint32_t status,
                       size_t from) {
  EncodeResult result;
  for (size_t i = from; i < client.completions().size(); ++i) {
    const Completion& completion = client.completions()[i];
    if (completion.code != wire::kEncodeDone || completion.client_id != client_id) continue;
    result.planes.push_back(completion.plane_number);
    if (completion.status != status) ++result.others;
  }
  return result;
}

void Boot(Run& run, EncoderBoard& board) {
  board.Boot();
  const size_t channels = board.host().channel_count();
  run.Check("boot and host handshake", Format("%zu host channels", channels), channels == 7);
}

// Must be the first step on a fresh client, because it reads its answers at fixed places in the
// completion list: 0 and 1 for CONFIG and START, 2 and 3 for the INITs. One client is brought in
// by CONFIG and the other by START, so both ways are covered.
void Configure(Run& run, EncoderClient& client, const AvcStream& avc, const HevcStream& hevc) {
  wire::ConfigCommand config{};
  config.mcpu_direct_start = 0;
  config.mcpu = 1;
  config.pipe_transcode_overlap = 1;
  config.lrme_overlap = 1;
  const uint32_t configured = client.Config(kAvcClient, wire::kCodecH264, config);
  const uint32_t started = client.Send(wire::CCENDRO_CMD_START, kHevcClient, wire::kCodecHevc);
  // The argument is a running total since the client was made, not a number of new completions;
  // this is why the later steps add to a saved size.
  client.AwaitCompletions(2);
  const Completion& first = client.completions()[0];
  const Completion& second = client.completions()[1];
  run.Check("CONFIG H.264, START HEVC",
            Format("%#06x %#x, %#06x %#x", first.code, first.status, second.code, second.status),
            first.plane_number == configured && first.code == wire::kConfigDone &&
                first.status == wire::kDone && second.plane_number == started &&
                second.code == wire::kStartDone && second.status == wire::kDone);

  client.Init(kAvcClient, wire::kCodecH264, avc.VideoParameters());
  client.Init(kHevcClient, wire::kCodecHevc, hevc.VideoParameters());
  client.AwaitCompletions(4);
  // The two INIT answers may come in either order. `all_of` is true for an empty range, so this
  // result means something only because the wait above asks for all four completions.
  const bool both = std::all_of(
      client.completions().begin() + 2, client.completions().end(),
      [](const Completion& c) { return c.code == wire::kInitDone && c.status == wire::kDone; });
  run.Check("INIT both codecs", both ? "two 0x0e04, done" : "wrong completions", both);
}

void EncodeBoth(Run& run, EncoderBoard& board, EncoderClient& client, AvcStream& avc,
                HevcStream& hevc, std::vector<uint8_t>& source) {
  // Plane numbers in the order of sending, by client; they are compared later with the order in
  // which the completions came.
  std::map<uint32_t, std::vector<uint32_t>> sent;
  const size_t before = client.completions().size();
  // At most five frames of a client are held at once: send in fours.
  for (uint32_t frame = 0; frame < kFrames; frame += 4) {
    for (uint32_t n = frame; n < frame + 4; ++n) {
      const std::vector<uint8_t> picture = MovingBox(avc, n);
      // One picture feeds both encoders and is stored once, so both streams are later held against
      // the same bytes. This needs the two streams to have the same frame size.
      source.insert(source.end(), picture.begin(), picture.end());
      sent[kAvcClient].push_back(client.Encode(kAvcClient, wire::kCodecH264,
                                               avc.EncodeRecord(n, picture, kFirmwareDecides)));
      sent[kHevcClient].push_back(
          client.Encode(kHevcClient, wire::kCodecHevc, hevc.EncodeRecord(n, picture)));
    }
    // Each pass adds two completions per frame: with `frame` at 4 the total is `before` + 16,
    // eight from the first pass and eight from this one.
    client.AwaitCompletions(before + 2 * (frame + 4), 2s);
    // Each coded buffer is taken again five frames later: collect the frames as they end.
    for (const uint32_t plane : std::span(sent[kAvcClient]).subspan(frame, 4)) {
      const auto completions = client.For(plane);
      // Only a frame with a single, successful completion is collected; one that failed or was
      // answered twice is left out of the coded stream.
      if (completions.size() == 1 && completions[0].status == wire::kDone)
        avc.Collect(client.AreaOf(plane));
    }
    for (const uint32_t plane : std::span(sent[kHevcClient]).subspan(frame, 4)) {
      const auto completions = client.For(plane);
      if (completions.size() == 1 && completions[0].status == wire::kDone)
        hevc.Collect(client.AreaOf(plane));
    }
  }
  const EncodeResult avc_done = EncodesOf(client, kAvcClient, wire::kDone, before);
  const EncodeResult hevc_done = EncodesOf(client, kHevcClient, wire::kDone, before);
  // Comparing whole vectors catches a missing, a repeated and a swapped completion alike.
  const bool in_order =
      avc_done.planes == sent[kAvcClient] && hevc_done.planes == sent[kHevcClient];
  run.Check(Format("ENCODE %u frames each", kFrames),
            Format("%zu + %zu completions, in order %s", avc_done.planes.size(),
                   hevc_done.planes.size(), in_order ? "yes" : "no"),
            in_order && avc_done.others == 0 && hevc_done.others == 0);

  // The counts are compared as absolute values: 12 pipe runs and 12 transcodes per codec, and 24
  // LRME runs for the two together. Any encode before this step would break the check, so the
  // injected error and the bad requests have to come later.
  const EncoderBlock::Counts& counts = board.encoder().counts();
  run.Check(
      "stages run on the block",
      Format("pipes %u/%u, transcodes %u/%u, LRME %u", counts.avc_pipe_runs, counts.hevc_pipe_runs,
             counts.avc_transcodes, counts.hevc_transcodes, counts.lrme_runs),
      counts.avc_pipe_runs == kFrames && counts.hevc_pipe_runs == kFrames &&
          counts.avc_transcodes == kFrames && counts.hevc_transcodes == kFrames &&
          counts.lrme_runs == 2 * kFrames);
  run.Check("transcodes started before pipe end",
            Format("%u early starts", counts.early_transcodes), counts.early_transcodes > 0);
  const auto mb_input = board.encoder().LoadedImage(wire::McpuUnit::kMbInput);
  run.Check("micro-processors run microcode",
            Format("%u releases by label, %u without", counts.good_loads, counts.bad_loads),
            counts.good_loads > 0 && counts.bad_loads == 0 && mb_input.has_value());
}

// Takes the last entry of the list as its answer, so no other command may still be waiting for a
// completion when this runs.
void CompleteRun(Run& run, EncoderClient& client) {
  const size_t before = client.completions().size();
  const uint32_t plane = client.Complete(kAvcClient, wire::kCodecH264, kFrames - 1);
  client.AwaitCompletions(before + 1);
  const Completion& answer = client.completions().back();
  run.Check("COMPLETE after the last frame",
            Format("%#06x frame %u %#x", answer.code, answer.frame_number, answer.status),
            answer.plane_number == plane && answer.code == wire::kCompleteDone &&
                answer.frame_number == kFrames - 1 && answer.status == wire::kDone);
}

// Works for either stream type, as long as it offers `Stream()` and `frame_size()`.
template <typename Stream>
void Decode(Run& run, const Stream& coded, ffmpeg::Codec codec,
            const std::vector<uint8_t>& source) {
  const std::vector<uint8_t> stream = coded.Stream();
  const bool avc = codec == ffmpeg::Codec::kH264;
  std::ofstream(run.OutputPath(avc ? "out.h264" : "out.hevc"), std::ios::binary)
      .write(reinterpret_cast<const char*>(stream.data()),
             static_cast<std::streamsize>(stream.size()));
  // Both calls write this file with the same bytes, so the second simply replaces the first.
  std::ofstream(run.OutputPath("source.yuv"), std::ios::binary)
      .write(reinterpret_cast<const char*>(source.data()),
             static_cast<std::streamsize>(source.size()));
  const std::vector<uint8_t> decoded = ffmpeg::Decode(codec, stream);
  size_t differing = 0;
  // Only the common length is compared. A short or empty output could therefore show no differing
  // samples, and it is the size comparison in the check that rejects it. There is no tolerance:
  // one differing sample fails the run.
  for (size_t i = 0; i < std::min(decoded.size(), source.size()); ++i)
    differing += decoded[i] != source[i];
  run.Check(
      avc ? "H.264 decodes to its source" : "HEVC decodes to its source",
      Format("%zu bytes, %zu of %zu frames, %zu samples differ", stream.size(),
             decoded.size() / coded.frame_size(), source.size() / coded.frame_size(), differing),
      decoded.size() == source.size() && differing == 0);
}

void TranscoderError(Run& run, EncoderBoard& board, EncoderClient& client, AvcStream& avc,
                     HevcStream& hevc) {
  const size_t before = client.completions().size();
  // Armed before the H.264 frame is sent, and that frame's completion is awaited before the HEVC
  // one goes out, so the error cannot land on the other client's transcode.
  board.encoder().FailNextTranscode();
  const uint32_t failed = client.Encode(kAvcClient, wire::kCodecH264,
                                        avc.EncodeRecord(kFrames, MovingBox(avc, kFrames), kP));
  client.AwaitCompletions(before + 1);
  const uint32_t other = client.Encode(kHevcClient, wire::kCodecHevc,
                                       hevc.EncodeRecord(kFrames, MovingBox(avc, kFrames)));
  client.AwaitCompletions(before + 2);
  const auto first = client.For(failed), second = client.For(other);
  run.Check("injected transcoder error",
            Format("%#x, the other client %#x", first.at(0).status, second.at(0).status),
            first.size() == 1 && first[0].status == wire::kTranscoderError && second.size() == 1 &&
                second[0].status == wire::kDone);
}

void BadRequests(Run& run, EncoderClient& client, AvcStream& avc) {
  const size_t before = client.completions().size();
  // Both requests are expected to be refused, one for its client and one for its codec, so they
  // carry 0 where the others pass an encode record.
  const uint32_t stranger = client.Encode(99, wire::kCodecH264, 0, kIdr);
  const uint32_t wrong_codec = client.Encode(kAvcClient, wire::kCodecHevc, 0, kIdr);
  client.Send(wire::CCENDRO_CMD_NONE, kAvcClient, wire::kCodecH264);
  // Six at once, where five can be held.
  std::vector<uint32_t> burst;
  // Nothing is awaited between the sends, so that the six overlap. Waiting after each would leave
  // room for all of them and no refusal to observe.
  for (uint32_t n = 0; n < 6; ++n)
    burst.push_back(
        client.Encode(kAvcClient, wire::kCodecH264,
                      avc.EncodeRecord(kFrames + 1 + n, MovingBox(avc, kFrames + 1 + n), kP)));
  // Eight is the two refused requests plus the burst of six. Command 3 adds none, and the last
  // check would see a ninth completion if it were answered.
  client.AwaitCompletions(before + 8);
  // Gives 0 when a plane has no completion or more than one, rather than picking one of several
  // statuses.
  const auto status_of = [&](uint32_t plane) {
    const auto found = client.For(plane);
    return found.size() == 1 ? found[0].status : 0u;
  };
  size_t failed = 0, done = 0;
  for (const uint32_t plane : burst) {
    failed += status_of(plane) == wire::kFailed;
    done += status_of(plane) == wire::kDone;
  }
  run.Check("unknown client, wrong codec",
            Format("%#x, %#x", status_of(stranger), status_of(wrong_codec)),
            status_of(stranger) == wire::kNotRegistered &&
                status_of(wrong_codec) == wire::kInvalidParameters);
  run.Check("six ENCODEs where five are held", Format("%zu done, %zu failed", done, failed),
            done == 5 && failed == 1);
  run.Check("command 3 acknowledged only",
            Format("%zu unacknowledged, %zu completions", client.unacknowledged(),
                   client.completions().size() - before),
            client.unacknowledged() == 0 && client.completions().size() == before + 8);
}

void FlushAndStop(Run& run, EncoderClient& client) {
  size_t before = client.completions().size();
  const uint32_t flush = client.Send(wire::CCENDRO_CMD_FLUSH, kHevcClient, wire::kCodecHevc);
  client.AwaitCompletions(before + 1);
  // A copy, unlike the reference in CompleteRun.
  const Completion flushed = client.completions().back();
  run.Check("FLUSH with nothing in flight", Format("%#06x %#x", flushed.code, flushed.status),
            flushed.plane_number == flush && flushed.code == wire::kFlushDone &&
                flushed.status == wire::kDone);

  before = client.completions().size();
  client.Send(wire::CCENDRO_CMD_STOP, kAvcClient, wire::kCodecH264);
  client.Send(wire::CCENDRO_CMD_STOP, kHevcClient, wire::kCodecHevc);
  // Sent without waiting for the STOPs, so the expected status also shows that the commands of one
  // client take effect in the order sent.
  const uint32_t late = client.Encode(kAvcClient, wire::kCodecH264, 0, kIdr);
  client.AwaitCompletions(before + 3);
  size_t stopped = 0;
  for (size_t i = before; i < client.completions().size(); ++i)
    stopped += client.completions()[i].code == wire::kStopDone &&
               client.completions()[i].status == wire::kDone;
  run.Check("STOP both, then an ENCODE",
            Format("%zu stopped, ENCODE %#x", stopped, client.For(late).at(0).status),
            stopped == 2 && client.For(late).at(0).status == wire::kNotRegistered);

  before = client.completions().size();
  // Relies on both STOPs having freed their places: the check expects twelve clients to fit and
  // the thirteenth, the last completion, to be refused. With two old clients still registered,
  // three would be refused. The ids run from 0x100 to 0x10C, and the codec value alternates
  // between 0 and 1.
  for (uint32_t id = 0; id < 13; ++id) client.Send(wire::CCENDRO_CMD_START, 0x100 + id, id % 2);
  client.AwaitCompletions(before + 13);
  size_t refused = 0;
  for (size_t i = before; i < client.completions().size(); ++i)
    refused += client.completions()[i].status == wire::kFailed;
  run.Check("thirteen clients START", Format("%zu refused", refused),
            refused == 1 && client.completions().back().status == wire::kFailed);
}

}  // namespace

// The order of steps matters: EncodeBoth fills `source` and the streams before Decode reads them,
// and FlushAndStop comes last because it stops both clients and then takes up the free places. The
// board is declared first so that it outlives the client and streams built on its host and memory.
void Job(Run& run) {
  EncoderBoard board(run.board());
  Boot(run, board);
  EncoderClient client(board.host());
  AvcStream avc(board.memory(), {});
  HevcStream hevc(board.memory(), {});
  std::vector<uint8_t> source;
  Configure(run, client, avc, hevc);
  EncodeBoth(run, board, client, avc, hevc, source);
  Decode(run, avc, ffmpeg::Codec::kH264, source);
  Decode(run, hevc, ffmpeg::Codec::kHevc, source);
  CompleteRun(run, client);
  TranscoderError(run, board, client, avc, hevc);
  BadRequests(run, client, avc);
  FlushAndStop(run, client);
  std::ofstream(run.OutputPath("log.txt")) << board.host().log().text();
}

}  // namespace rig
