/*
 * Runs one camera frame at a time through whichever filters Attach has wired. Frame takes a
 * statistics, a metadata and a host buffer, posts the same three to one selected filter after
 * another, and drains that filter's output pipes before going on to the next. The metadata block
 * is shared and written in place, so it is copied to the answer and to previous_ only after the
 * last filter, and the channel's next frame starts from that copy. White-balance results are kept
 * per channel as well, for frames that name that channel as their master.
 */
#include "q6isp/filters/Algorithm/3A/tests/capture_stand_in.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "hal/address.h"
#include "q6isp/common/awb_frame_inputs.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Algorithm/3A/ae_channel.h"
#include "q6isp/filters/Algorithm/3A/sAEMetaData.h"
#include "q6isp/filters/Algorithm/3A/sAWBMetaData.h"
#include "q6isp/wire/host_metadata.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CFilter.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/heap.h"

namespace test3a {

namespace {

using q6isp::sMetaData;

// Frame takes one buffer from each of the three pools without waiting, so it gives up if four
// earlier ones are still held.
constexpr size_t kFrameBuffers = 4;
constexpr int kPipeDepth = 4;
// The same numbers as in camera_service_doubles.h, so change both together. Including that header
// here would make the names ambiguous outside the unnamed namespace.
constexpr uint32_t kWindowWidth = 1536, kWindowHeight = 1088;

CBufferPool* Pool(const char* name, CObject* parent, size_t count, size_t size) {
  const vrn::PlaneFormat format{.size = size, .alignment = 64};
  return new CBufferPoolStatic(name, parent, count, std::span(&format, 1));
}

/// The report's roles in the frame's exposure record, as the capture line writes them.
void ApplyReport(const SensorReport& report, uint32_t channel, q6isp::sAEMetaData& record) {
  // Keeps the low 16 bits: 0x12345 becomes 0x2345.
  record.status = static_cast<uint16_t>(report.statusWord);
  record.exposure = report.integrationTime;
  record.analogGain = report.analogGain;
  record.digitalGain = report.digitalGain;
  record.ispGain = report.ispGain;
  record.extraGain = report.extraGain;
  record.evMinusRatio = report.eitFactor;
  record.binningGain = report.binningGain;
  record.vFrameSize = report.frameLength;
  record.requestWord = report.requestWord;
  record.appliedResultId = report.appliedResultId;
  record.incomingCounter = report.incomingCounter;
  record.frameCounter = report.frameCounter;
  // Only 24 bits are kept, so 0x1000005 becomes 5, while the metadata head gets the whole number.
  record.frameNumber = report.frameNumber & 0xFF'FFFF;
  record.preStatsGain = report.gainD;
  record.furtherGain = report.gainB;
  record.wbGainR = static_cast<uint16_t>(report.weight1);
  record.wbGainB = static_cast<uint16_t>(report.weight3);
  record.analogGainFactor = report.analogGainFactor;
  record.tileSumScale = report.tileSumScale;
  record.configuration = report.configuration;
  record.exposureTimeUs = report.exposureTimeUs;
  record.imageWidth = kWindowWidth;
  record.imageHeight = kWindowHeight;
  // The report has one frame length, which serves as both the current and the minimum one.
  record.minFrameLength = report.frameLength;
  record.captureType = report.captureType;
  record.strobeType = report.strobeType;
  record.projectorLimitUs = report.projectorLimitUs;
  record.cameraChannel = static_cast<uint8_t>(channel);
  record.firstFlag = report.firstFlag;
  record.cameraFlag = report.cameraFlag;
  record.aeValid = report.aeValid;
}

void ApplyReport(const SensorReport& report, uint32_t channel, q6isp::sAWBFrameInputs& inputs) {
  inputs.channel = static_cast<uint8_t>(channel);
  // One report value sets this frame's flag and the next one's alike.
  inputs.runFlag = report.whiteBalanceRun;
  inputs.runFlagNext = report.whiteBalanceRun;
  inputs.frameCounter = report.frameCounter;
  inputs.frameSequence = report.frameNumber & 0xFF'FFFF;
  inputs.flashPhase = report.flashPhase;
  for (size_t i = 0; i < 4; ++i) inputs.exposureWord[i] = report.exposureWords[i];
  inputs.brightnessValue = static_cast<uint16_t>(report.brightnessValue);
  inputs.luxEstimate = report.lux;
}

}  // namespace

CaptureStandIn::CaptureStandIn(CObject* parent)
    : parent_(parent),
      statistics_(Pool("3AStatistics", parent, kFrameBuffers, kStatisticsCapacity)),
      metadata_(Pool("3AMetaData", parent, kFrameBuffers, sizeof(sMetaData))),
      hostRecords_(Pool("3AHostRecords", parent, kFrameBuffers, host_record::kSize)) {}

// Pipes and pools are bound before the channel starts. Both indices into wiring_ are range-checked
// by at().
void CaptureStandIn::Attach(Filter which, CMultiFilter& filter, uint32_t channel, size_t outputs,
                            size_t pools, size_t resultSize) {
  Wiring& wiring = wiring_.at(static_cast<size_t>(which)).at(channel);
  wiring.filter = &filter;
  wiring.input = new CPipe("3AFrameIn", parent_, kPipeDepth);
  (void)filter.BindInput(channel, 0, 0, wiring.input);
  // Wiring has room for two outputs, so a filter with three would get pipes on ports 0 and 1 only.
  for (size_t port = 0; port < outputs && port < wiring.outputs.size(); ++port) {
    wiring.outputs[port] = new CPipe("3AResultOut", parent_, kPipeDepth);
    // No filter reads this pipe: Collect takes the messages itself.
    wiring.outputs[port]->AttachFilter(CPipe::AnonymousConsumer());
    (void)filter.BindOutput(channel, port, 0, wiring.outputs[port]);
  }
  for (size_t pin = 0; pin < pools; ++pin) {
    (void)filter.BindBufferPool(channel, pin, 0,
                                Pool("3AResults", parent_, kResultBuffers, resultSize));
  }
  // Zeroed, so a slave frame that comes before the master's first result is given an all-zero
  // block. If the allocation fails the pointer stays null, and Frame and Collect pass over it.
  if (which == Filter::kAWBBRGB && lastWhiteBalance_[channel] == nullptr) {
    lastWhiteBalance_[channel] =
        static_cast<q6isp::sAWBMetaData*>(_vrnCalloc(1, sizeof(q6isp::sAWBMetaData)));
  }
  // One filter can serve several channels: the first Attach starts it, later ones only add their
  // channel.
  if (!filter.IsStarted()) (void)filter.Start();
  (void)filter.ChannelStart(channel);
}

void CaptureStandIn::Frame(const FrameRequest& request, FrameAnswer& answer) {
  // Counts refused frames too; the number also goes out in the messages that Post sends.
  ++frames_;
  // Only these fields are reset. The answer's arrays keep their old contents until something is
  // copied in, so read them by the posted bits and the counts.
  answer.posted = 0;
  answer.aeLength = 0;
  answer.dataMessageCount = 0;
  const uint32_t channel = request.channel;
  const auto block =
      vrn::ResolveHostMemory(hal::Address(request.statisticsAddress), request.statisticsLength);
  // CopyStatistics copies the whole block into a buffer of kStatisticsCapacity, so the length is
  // checked here: 65,536 bytes pass, 65,537 do not.
  if (!block || request.statisticsLength > kStatisticsCapacity) {
    CLogger::Log("3ATest: statistics at %#llx, %u bytes, are not in host memory\n",
                 static_cast<unsigned long long>(request.statisticsAddress.get()),
                 static_cast<unsigned>(request.statisticsLength));
    return;
  }
  // Must come before BuildMetaData, which indexes previous_ by channel without a check.
  if (channel >= kChannels) return;
  CBuffer* statistics = CopyStatistics(*block);
  CBuffer* metadata = BuildMetaData(request);
  CBuffer* host = BuildHostRecord();
  if (statistics == nullptr || metadata == nullptr || host == nullptr) {
    CLogger::Log("3ATest: no frame buffer free\n");
  } else {
    auto* meta = base::View<sMetaData>(metadata->DataGet());
    const uint32_t master = request.masterChannel;
    // Has to precede the first Post, because the filters get this same metadata block. A master
    // number of kChannels or more means no master. The posted bit says that the setting ran, and
    // slaveResult how it went.
    if (master < kChannels && slaveSetting_ != nullptr && lastWhiteBalance_[master] != nullptr) {
      answer.slaveResult = slaveSetting_(meta, lastWhiteBalance_[master]);
      answer.posted |= posted::kSlave;
    }
    // Exposure goes first, so that what it writes into the shared metadata is there when white
    // balance gets the frame.
    constexpr Filter kOrder[] = {Filter::kAE, Filter::kAEIR, Filter::kAWBBRGB};
    for (Filter which : kOrder) {
      const bool exposure = which != Filter::kAWBBRGB;
      // Bit 0 selects both exposure filters and bit 1 white balance: a value of 3 runs all that
      // are wired for the channel, 2 only white balance.
      if (!(request.filters & (exposure ? 1u : 2u))) continue;
      const Wiring& wiring = wiring_[static_cast<size_t>(which)][channel];
      if (wiring.filter == nullptr) continue;
      Post(wiring, statistics, metadata, host);
      Collect(which, channel, wiring, answer);
    }
    // previous_ is not null here, since BuildMetaData allocates it or fails. A frame that got no
    // buffers leaves it as it was.
    std::memcpy(answer.metaData, meta, sizeof(sMetaData));
    std::memcpy(previous_[channel], meta, sizeof(sMetaData));
    AnswerHostSections(host, answer);
  }
  // Also reached when a buffer was missing, so those that were obtained go back to their pools.
  for (CBuffer* buffer : {statistics, metadata, host}) {
    if (buffer != nullptr) buffer->Release();
  }
}

CBuffer* CaptureStandIn::CopyStatistics(std::span<const std::byte> block) {
  CBuffer* buffer = statistics_->Get(os::kNoWait);
  if (buffer == nullptr) return nullptr;
  std::ranges::copy(block, buffer->DataGet().begin());
  // The buffer is recycled and may be larger than the block; the payload size marks how much of it
  // belongs to this frame.
  buffer->PayloadSet(block.size());
  return buffer;
}

CBuffer* CaptureStandIn::BuildMetaData(const FrameRequest& request) {
  const uint32_t channel = request.channel;
  // The channel's first frame has no predecessor, so it starts from a zeroed record with these two
  // marks set, which later frames inherit by copy.
  if (previous_[channel] == nullptr) {
    previous_[channel] = static_cast<sMetaData*>(_vrnCalloc(1, sizeof(sMetaData)));
    if (previous_[channel] == nullptr) return nullptr;
    previous_[channel]->head.valid = 1;
    previous_[channel]->head.flashMark = 1;
  }
  CBuffer* buffer = metadata_->Get(os::kNoWait);
  if (buffer == nullptr) return nullptr;
  auto* meta = base::View<sMetaData>(buffer->DataGet());
  std::memcpy(meta, previous_[channel], sizeof(sMetaData));
  // This part is not inherited, so the clearing has to follow the copy.
  std::memset(meta->perFrame, 0, sizeof(meta->perFrame));
  const SensorReport& report = request.report;
  meta->head.frameNumber = report.frameNumber;
  meta->head.timestamp = report.timestamp;
  meta->head.width = kWindowWidth;
  meta->head.height = kWindowHeight;
  meta->head.dataSource = channel;
  meta->head.frameRate = report.frameRate;
  meta->head.cameraPosition = static_cast<uint8_t>(channel);
  // Read, changed and written back, so that fields the report does not cover keep the previous
  // frame's values. The two input records below work the same way.
  q6isp::sAEMetaData record = q6isp::AERecordOf(meta->exposure);
  ApplyReport(report, channel, record);
  q6isp::AERecordSet(meta->exposure, record);
  q6isp::sAWBFrameInputs inputs = q6isp::LoadAWBFrameInputs(*meta);
  ApplyReport(report, channel, inputs);
  q6isp::StoreAWBFrameInputs(*meta, inputs);
  // The capture line's frame index counts as the sensor's frame number does.
  q6isp::sAEFrameInputs exposure = q6isp::LoadAEFrameInputs(*meta);
  exposure.bracketingLast = report.bracketingLast;
  exposure.frameIndex = report.frameNumber & 0xFF'FFFF;
  q6isp::StoreAEFrameInputs(*meta, exposure);
  buffer->PayloadSet(sizeof(sMetaData));
  return buffer;
}

CBuffer* CaptureStandIn::BuildHostRecord() {
  CBuffer* buffer = hostRecords_->Get(os::kNoWait);
  if (buffer == nullptr) return nullptr;
  const std::span<std::byte> bytes = buffer->DataGet().first(host_record::kSize);
  // A recycled buffer still holds an earlier frame's sections. Unlike the metadata, nothing here
  // carries over.
  std::ranges::fill(bytes, std::byte{0});
  q6isp::wire::sCIspMetaDataShared header{};
  header.version = q6isp::wire::kHostMetaDataVersion;
  header.sectionCount = q6isp::wire::kHostMetaDataSectionCount;
  // Offsets count from the start of the record, and AnswerHostSections reads at the same ones. The
  // header must fit in the 320 bytes before the first section.
  header.sectionOffset[q6isp::wire::kSectionAE] = host_record::kAE;
  header.sectionOffset[q6isp::wire::kSectionAWB] = host_record::kAWB;
  header.sectionOffset[kHostSectionCTM] = host_record::kCTM;
  (void)base::Store(bytes, header);
  buffer->PayloadSet(host_record::kSize);
  return buffer;
}

void CaptureStandIn::Post(const Wiring& wiring, CBuffer* statistics, CBuffer* metadata,
                          CBuffer* host) {
  // The filters find the buffers by position, so this order is fixed.
  CBuffer* const buffers[] = {statistics, metadata, host};
  // A full pipe is only logged: the frame goes on, and Collect takes whatever the outputs hold.
  if (wiring.input->Post(vrnMsg::Buffers(frames_, buffers), os::kNoWait) != 0) {
    CLogger::Log("3ATest: the frame found %s's input full\n", wiring.filter->NameGet());
  }
}

void CaptureStandIn::Collect(Filter which, uint32_t channel, const Wiring& wiring,
                             FrameAnswer& answer) {
  for (size_t port = 0; port < wiring.outputs.size(); ++port) {
    CPipe* pipe = wiring.outputs[port];
    if (pipe == nullptr) continue;
    vrnMsg message;
    // Drains the port without waiting. If several results are queued, the last one stays in the
    // answer.
    while (pipe->Pend(&message, os::kNoWait) == 0) {
      if (message.word0.kind == vrn::MessageKind::kData) {
        const size_t count = answer.dataMessageCount;
        uint32_t word = 0;
        std::memcpy(&word, message.data, sizeof word);
        // Messages beyond kDataMessages are still counted but their words are dropped, so
        // dataMessageCount can exceed the array.
        if (count < kDataMessages) answer.dataMessages[count] = word;
        answer.dataMessageCount = static_cast<uint32_t>(count + 1);
        continue;
      }
      for (CBuffer* buffer : message.References()) {
        if (buffer == nullptr) continue;
        const std::span<const std::byte> data = buffer->DataGet();
        // Both ports fill the same awbResult. Port 1 is read second, so its block remains when
        // both have posted.
        if (which == Filter::kAWBBRGB) {
          const size_t size = std::min(data.size(), sizeof(answer.awbResult));
          std::memcpy(answer.awbResult, data.data(), size);
          // Slaves are given port 0's result only.
          if (port == 0 && lastWhiteBalance_[channel] != nullptr) {
            std::memcpy(lastWhiteBalance_[channel], data.data(),
                        std::min(data.size(), sizeof(q6isp::sAWBMetaData)));
          }
          answer.posted |= port == 0 ? posted::kAWB0 : posted::kAWB1;
        } else {
          const size_t size = std::min(data.size(), sizeof(answer.aeResult));
          std::memcpy(answer.aeResult, data.data(), size);
          answer.aeLength = static_cast<uint32_t>(size);
          answer.posted |= posted::kAE;
        }
        // Gives up the reference that came with the message; without this the four buffers of a
        // result pool would soon run out.
        buffer->Release();
      }
    }
  }
}

void CaptureStandIn::AnswerHostSections(CBuffer* host, FrameAnswer& answer) const {
  // Copied whether or not a filter ran; a section that none wrote reads as zeros.
  const std::span<const std::byte> bytes = host->DataGet();
  std::memcpy(answer.hostAE, bytes.data() + host_record::kAE, kHostAESize);
  std::memcpy(answer.hostAWB, bytes.data() + host_record::kAWB, kHostAWBSize);
  std::memcpy(answer.hostCTM, bytes.data() + host_record::kCTM, kHostCTMSize);
}

}  // namespace test3a
