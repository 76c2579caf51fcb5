#include "rig/fuzz/named_memory.h"

#include <algorithm>
#include <optional>

#include "q6isp/wire/channel_config_commands.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/face_detection_commands.h"
#include "q6isp/wire/general_process_commands.h"

namespace rig::named_memory {
namespace {

using namespace q6isp::wire;
using Buffer = BufferLender::Buffer;

/// A raw frame to reprocess: the raw plane and the metadata; the output, of both planes named,
/// when it has an address; the second metadata when it has an address and a size.
void RawFrame(const sCIspCmdChRawFrameProcess& frame, std::vector<Buffer>& named) {
  named.push_back({kPool, frame.rawTag, {frame.raw.address}});
  named.push_back({kPool, frame.metaTag, {frame.metaAddress}});
  if (frame.output0.address != 0)
    named.push_back({kPool, frame.outputTag, {frame.output0.address, frame.output1.address}});
  if (frame.meta2Address != 0 && frame.meta2Size != 0)
    named.push_back({kPool, frame.meta2Tag, {frame.meta2Address}});
}

/// A replay from host memory (no file name): the raw frame and its metadata, one plane each under
/// the tag beside it, and only when both name their plane.
void Replay(const sCIspCmdChReplay& replay, std::vector<Buffer>& named) {
  if (replay.fileName[0] != '\0' || replay.rawData.buffer == 0 || replay.metaData.buffer == 0)
    return;
  for (const sCIspReplayBuffer& frame : {replay.rawData, replay.metaData})
    named.push_back({kPool, frame.address, {frame.buffer}});
}

/// Planes of a general-process input format; 0 for a format that has none.
size_t InputPlanes(uint16_t format) {
  if (format == 0 || format == 2) return 2;
  return format <= 8 ? 1 : 0;
}

/// Planes of a general-process output format, or of a generic request's output type.
size_t OutputPlanes(uint16_t format) {
  switch (format) {
    case 0x00:
    case 0x12:
      return 2;
    case 0x01:
    case 0x03:
    case 0x10:
    case 0x19:
      return 1;
    default:
      return 0;
  }
}

Buffer OfDescriptor(const sCIspGeneralProcessBufferDescr& descr, size_t planes) {
  Buffer buffer{.pool = kPool, .tag = descr.handle, .planes = {descr.plane0Address}};
  if (planes == 2) buffer.planes.push_back(descr.plane1Address);
  return buffer;
}

/// A general-process request of more than five outputs links nothing; else its parameters, its
/// metadata when it has an address, its input and each output by its format's planes.
void GeneralProcess(const sCIspCmdChGeneralProcess& request, std::vector<Buffer>& named) {
  if (request.outputCount > sCIspCmdChGeneralProcess::kMaxOutputs) return;
  named.push_back({kPool, request.paramHandle, {request.paramAddress}});
  if (request.metaAddress != 0) named.push_back({kPool, request.metaHandle, {request.metaAddress}});
  if (const size_t planes = InputPlanes(request.inputFormat); planes != 0)
    named.push_back(OfDescriptor(request.input, planes));
  for (const sCIspGeneralProcessOutputDescr& output :
       std::span(request.outputs).first(request.outputCount)) {
    if (const size_t planes = OutputPlanes(output.Format()); planes != 0)
      named.push_back(OfDescriptor(output.buffer, planes));
  }
}

/// The generic request of at most sixteen outputs: its operation and action lists and its metadata
/// when it has a size, each tagged with its address; each output in the video pool, its second
/// plane right after the first, tagged with its address.
void GenericRequest(const sCIspCmdChGeneralProcessGenericRequest& request,
                    std::vector<Buffer>& named) {
  using Generic = sCIspCmdChGeneralProcessGenericRequest;
  if (request.outputCount > Generic::kMaxOutputs) return;
  const auto list = [&](const sCIspGeneralProcessList& l) {
    const uint64_t address = l.address.value();
    named.push_back({kPool, address, {static_cast<uint32_t>(address)}});
  };
  list(request.operationList);
  list(request.actionList);
  if (request.outputMetaData.size != 0) list(request.outputMetaData);
  for (const sCIspGeneralProcessGenericOutput& output :
       std::span(request.outputs).first(request.outputCount)) {
    const size_t planes = OutputPlanes(output.type);
    if (planes == 0) continue;
    const uint64_t address = output.address.value();
    Buffer buffer{.pool = kVideoPool, .tag = address, .planes = {static_cast<uint32_t>(address)}};
    if (planes == 2) buffer.planes.push_back(static_cast<uint32_t>(address + output.plane0.size));
    named.push_back(std::move(buffer));
  }
}

/// An offline face detection: the image, of one plane (kind 1) or two (kind 0), none of another
/// kind; and the output, one plane.
void OfflineFaces(const sCIspCmdChFaceDetectionOffline& request, std::vector<Buffer>& named) {
  if (request.imageKind == 1 || request.imageKind == 0) {
    Buffer image{.pool = kPool, .tag = request.imageTag, .planes = {request.plane0.address}};
    if (request.imageKind == 0) image.planes.push_back(request.plane1.address);
    named.push_back(std::move(image));
  }
  named.push_back({kPool, request.outputTag, {request.outputAddress}});
}

/// Calls `name` with the record as `Record` when it is long enough for one.
template <typename Record, typename Name>
void As(std::span<const std::byte> record, Name name, std::vector<Buffer>& named) {
  if (const std::optional<Record> loaded = base::Load<Record>(record)) name(*loaded, named);
}

}  // namespace

std::vector<Buffer> NamedBy(std::span<const std::byte> record) {
  std::vector<Buffer> named;
  const auto header = base::Load<CommandHeader>(record);
  if (!header) return named;
  switch (header->id) {
    case CISP_CMD_CH_RAW_FRAME_PROCESS:
      As<sCIspCmdChRawFrameProcess>(record, RawFrame, named);
      break;
    case CISP_CMD_CH_REPLAY:
      As<sCIspCmdChReplay>(record, Replay, named);
      break;
    case CISP_CMD_CH_GENERAL_PROCESS:
      As<sCIspCmdChGeneralProcess>(record, GeneralProcess, named);
      break;
    case CISP_CMD_CH_GENERAL_PROCESS_GENERIC_REQUEST:
      As<sCIspCmdChGeneralProcessGenericRequest>(record, GenericRequest, named);
      break;
    case CISP_CMD_CH_FACE_DETECTION_OFFLINE:
      As<sCIspCmdChFaceDetectionOffline>(record, OfflineFaces, named);
      break;
    default:
      break;
  }
  return named;
}

}  // namespace rig::named_memory
