/*
 * Turns encoder commands into records in host memory and follows each one until the firmware is
 * finished with it. Sending gives the command a plane number, enters its record in a map and
 * passes it to the "IO" channel; the acknowledgement there and the completion on "IO_T2H" then
 * meet in that map, and the later of the two frees the memory. ENCODEs also take a
 * picture-management area from their client's rotation, remembered by plane number so that results
 * can be found afterwards. Waiting runs the board until enough completions have been stored.
 */
#include "rig/hosts/cendro2/encoder_client.h"

#include <algorithm>
#include <utility>

#include "base/wire.h"
#include "cendro2/wire/video_params.h"

namespace rig {
namespace {

namespace wire = cendro::wire;

// Tells which commands get a completion besides their acknowledgement. Send marks the others as
// answered from the start; otherwise their records would stay allocated.
bool HasCompletion(uint16_t id) {
  return id >= wire::CCENDRO_CMD_CONFIG && id <= wire::CCENDRO_CMD_COMPLETE &&
         id != wire::CCENDRO_CMD_NONE;
}

}  // namespace

EncoderClient::EncoderClient(VrnHost& host) : host_(host) {
  // The handler holds a pointer to this client, so the client must stay where it is for as long as
  // the channel may call it. The slot goes back unchanged as the answer.
  host_.channel("IO_T2H").Serve([this](const Slot& request) {
    const auto bytes = host_.memory().Bytes(request.address, request.length);
    const Completion completion = Parse(bytes);
    completions_.push_back(completion);
    // A slice report comes while the frame's command is still open, so it does not count towards
    // freeing the record.
    if (completion.code != wire::kSliceDone) Note(completion.plane_number, &Record::answered);
    return request;
  });
}

// Reads the part common to the completions first, then loads the bytes again as the longer record
// for the two codes that have one. Bytes too short for the record expected fail the run.
EncoderClient::Completion EncoderClient::Parse(std::span<const std::byte> bytes) const {
  const auto head = base::Load<wire::sCCendroCmdCompletion>(bytes);
  if (!head) Fail("a completion of %zu bytes", bytes.size());
  Completion completion{.code = head->code,
                        .client_id = head->client_id,
                        .plane_number = head->plane_number,
                        .status = head->status};
  if (completion.code == wire::kCompleteDone) {
    const auto whole = base::Load<wire::sCCendroCompleteCompletion>(bytes);
    if (!whole) Fail("a COMPLETE's completion of %zu bytes", bytes.size());
    // In a COMPLETE's completion the common status field carries the frame number, and the real
    // status lies in the longer record.
    completion.frame_number = head->status;
    completion.status = whole->status;
  }
  if (completion.code == wire::kSliceDone) {
    const auto whole = base::Load<wire::sCCendroSliceCompletion>(bytes);
    if (!whole) Fail("a slice report of %zu bytes", bytes.size());
    completion.slice_number = whole->slice_number;
  }
  return completion;
}

// Sets one of the two flags and frees the record once both are set. A plane number without a
// record is ignored.
void EncoderClient::Note(uint32_t plane_number, bool Record::* what) {
  const auto record = records_.find(plane_number);
  if (record == records_.end()) return;
  record->second.*what = true;
  if (!record->second.acknowledged || !record->second.answered) return;
  host_.memory().Free(record->second.address);
  records_.erase(record);
}

uint32_t EncoderClient::Send(uint16_t id, uint32_t client_id, uint32_t codec,
                             std::span<const std::byte> arguments) {
  // The header is stored over the start of the copied arguments, so callers leave those bytes for
  // it. Arguments shorter than the header are padded with zeros to its size.
  std::vector<std::byte> bytes(std::max(arguments.size(), sizeof(wire::CommandHeader)));
  std::copy(arguments.begin(), arguments.end(), bytes.begin());
  wire::CommandHeader header{};
  header.id = id;
  header.status = 0xFFFF;  // So that one the firmware forgets to clear shows.
  header.client_id = client_id;
  header.codec = codec;
  // Counted up before use, so the first command gets 1001. Numbers are shared by the clients and
  // codecs sent through this object, which lets one map serve them.
  header.plane_number = ++last_plane_;
  (void)base::Store(std::span(bytes), header);
  const uint32_t plane_number = last_plane_;

  const Slot request{host_.memory().Allocate(bytes.size()), static_cast<uint32_t>(bytes.size()),
                     static_cast<uint32_t>(bytes.size())};
  host_.memory().WriteBytes(request.address, bytes);
  // Entered before the command is sent, so that either callback finds the record.
  records_[plane_number] = {
      .address = request.address, .acknowledged = false, .answered = !HasCompletion(id)};
  ++sent_;
  host_.channel("IO").Send(request, [this, request, id, plane_number](const Slot& answer) {
    if (answer.address != request.address)
      Fail("the command at %#x was answered with the record at %#x", request.address,
           answer.address);
    // Read before Note, which may free the record's memory.
    const auto status = host_.memory().Read<uint16_t>(request.address + 6);
    if (status != 0) Fail("command %u was acknowledged with status %u", id, status);
    ++acknowledged_;
    Note(plane_number, &Record::acknowledged);
  });
  return plane_number;
}

uint32_t EncoderClient::Config(uint32_t client_id, uint32_t codec,
                               const wire::ConfigCommand& config) {
  return Send(wire::CCENDRO_CMD_CONFIG, client_id, codec, base::BytesOf(config));
}

uint32_t EncoderClient::Init(uint32_t client_id, uint32_t codec) {
  const bool hevc = codec == wire::kCodecHevc;
  // A zeroed record that ends with the flow fields of its codec and so carries no video
  // parameters; Send fills in the header.
  std::vector<std::byte> record(hevc ? wire::init_record::kHevcFlowFieldsEnd
                                     : wire::init_record::kAvcFlowFieldsEnd);
  return Send(hevc ? wire::CCENDRO_CMD_HEVC_INIT : wire::CCENDRO_CMD_AVC_INIT, client_id, codec,
              record);
}

uint32_t EncoderClient::Init(uint32_t client_id, uint32_t codec,
                             std::span<const std::byte> video_parameters) {
  // The zeros stand where Send puts the command header, and the parameters follow them directly.
  std::vector<std::byte> record(wire::kVideoParamsInInit);
  record.insert(record.end(), video_parameters.begin(), video_parameters.end());
  const uint16_t id =
      codec == wire::kCodecHevc ? wire::CCENDRO_CMD_HEVC_INIT : wire::CCENDRO_CMD_AVC_INIT;
  return Send(id, client_id, codec, record);
}

uint32_t EncoderClient::Encode(uint32_t client_id, uint32_t codec, std::vector<std::byte> record) {
  const wire::EncodeLayout& layout = wire::EncodeLayoutOf(codec);
  // A short record grows with zeros to the codec's size, so the area address has room; a longer
  // one keeps its length.
  record.resize(std::max<size_t>(record.size(), layout.size));
  const uint32_t area = PictureArea(client_id);
  (void)base::Store(std::span(record), area, layout.picture_management_address);
  const uint16_t id =
      codec == wire::kCodecHevc ? wire::CCENDRO_CMD_HEVC_ENCODE : wire::CCENDRO_CMD_AVC_ENCODE;
  const uint32_t plane_number = Send(id, client_id, codec, record);
  // The plane number is known only after sending. AreaOf and AbortMark throw for a plane that is
  // not entered here.
  area_of_plane_[plane_number] = area;
  return plane_number;
}

// Allocates the client's areas on its first ENCODE and then hands them out in turn: ENCODEs 0 to 5
// get areas 0 to 5, and ENCODE 6 gets area 0 again. What the firmware wrote for a frame must
// therefore be read before the client's sixth ENCODE after it.
uint32_t EncoderClient::PictureArea(uint32_t client_id) {
  std::vector<uint32_t>& areas = picture_areas_[client_id];
  if (areas.empty()) {
    for (unsigned i = 0; i < kPictureAreas; ++i)
      areas.push_back(host_.memory().Allocate(wire::picture_management::kSize));
  }
  const uint32_t area = areas[next_area_[client_id]++ % kPictureAreas];
  // Zeroed per frame, so that a mark left behind shows.
  const std::vector<std::byte> zeros(wire::picture_management::kSize);
  host_.memory().WriteBytes(area, zeros);
  return area;
}

// Fills in just the frame information, leaves the rest of the record zero and passes it to the
// overload that adds the area.
uint32_t EncoderClient::Encode(uint32_t client_id, uint32_t codec, uint32_t frame_number,
                               uint32_t frame_type) {
  const wire::EncodeLayout& layout = wire::EncodeLayoutOf(codec);
  std::vector<std::byte> record(layout.size);
  wire::CENDRO_PICMGMT_FRAMEINFO_DATA frame{};
  frame.frame_number = frame_number;
  frame.frame_type = frame_type;
  (void)base::Store(std::span(record), frame, layout.frame_info);
  return Encode(client_id, codec, std::move(record));
}

uint32_t EncoderClient::Complete(uint32_t client_id, uint32_t codec, uint32_t frame_number,
                                 uint32_t queue_index) {
  wire::CompleteCommand command{};
  command.frame_number = frame_number;
  command.queue_index = queue_index;
  return Send(wire::CCENDRO_CMD_COMPLETE, client_id, codec, base::BytesOf(command));
}

// The count is a total since construction and includes slice reports and COMPLETEs, so callers add
// what they expect to the present size.
void EncoderClient::AwaitCompletions(size_t count, Duration timeout) {
  host_.board().RunUntil([&] { return completions_.size() >= count; }, timeout,
                         Format("%zu completions", count));
}

// Keeps the order of arrival, so a frame's slice reports come out among its other completions as
// they came. The result is empty if nothing has arrived.
std::vector<EncoderClient::Completion> EncoderClient::For(uint32_t plane_number) const {
  std::vector<Completion> found;
  for (const Completion& completion : completions_) {
    if (completion.plane_number == plane_number) found.push_back(completion);
  }
  return found;
}

// Reads the area as it is now, so it must be called before a later ENCODE of the client takes the
// same area and zeroes it.
std::pair<uint32_t, uint32_t> EncoderClient::AbortMark(uint32_t plane_number) {
  const uint32_t area = area_of_plane_.at(plane_number);
  return {host_.memory().Read<uint32_t>(area + wire::picture_management::kAbortFrameNumber),
          host_.memory().Read<uint32_t>(area + wire::picture_management::kAbortStatus)};
}

}  // namespace rig
