// The graph's start, stop, unbinding and tear-down of a channel, and the buffer
// requests the controller makes while it configures one, for the scenarios to
// select: each takes the channel in a and answers the graph's result.
#include <array>
#include <cstdint>
#include <cstring>

#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/imageflow/tests/graph_channel_steps.h"
#include "q6isp/common/imageflow/tests/graph_construction.h"
#include "q6isp/common/imageflow/tests/graph_steps.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/os/os.h"

namespace graph_test {
namespace {

/// b: the capture streaming mode.
uint64_t Start(uint64_t ch, uint64_t mode, uint64_t) {
  return OnChannel(ch, [mode](CImageFlowQ8& g, size_t c) {
    return g.ChannelStart(c, static_cast<eStreamingMode>(mode));
  });
}
uint64_t Stop(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) { return g.ChannelStop(c); });
}
uint64_t Unbind(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) { return g.Unbind(c); });
}
uint64_t TearDown(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) { return g.ChannelTearDown(c); });
}
/// The channel controller's tear-down half: unbinding, then the graph's channel
/// tear-down.
uint64_t Down(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) {
    const int result = g.Unbind(c);
    return result | g.ChannelTearDown(c);
  });
}
/// b: width | lines << 32; c: output format | tile argument << 32.
uint64_t Tiles(uint64_t ch, uint64_t size, uint64_t format) {
  return OnChannel(ch, [size, format](CImageFlowQ8& g, size_t c) {
    return g.RequestClrBeTileBuffers(
        c, static_cast<uint32_t>(size), static_cast<uint32_t>(size >> 32),
        static_cast<uint32_t>(format >> 32),
        static_cast<eCIspOutputFormats>(static_cast<uint32_t>(format)));
  });
}
uint64_t MBNR(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) { return g.RequestMBNRBuffers(c, 0, 0); });
}
uint64_t GraphStart(uint64_t, uint64_t, uint64_t) {
  CImageFlowQ8* graph = Graph();
  return graph != nullptr ? static_cast<uint64_t>(graph->Start()) : kBadArgument;
}
uint64_t GraphStop(uint64_t, uint64_t, uint64_t) {
  CImageFlowQ8* graph = Graph();
  return graph != nullptr ? static_cast<uint64_t>(graph->Stop()) : kBadArgument;
}
/// The started channels' count, and the tile users' mask << 32.
uint64_t Counts(uint64_t, uint64_t, uint64_t) {
  CImageFlowQ8* graph = Graph();
  if (graph == nullptr) return kBadArgument;
  return graph->StartedChannelCountGet() | graph->ClrBeTileChannelMaskGet() << 32;
}
/// The graph's shared buffers: tiles, then "SBSLow", "SBSHigh", pyramid Y, UV
/// and scale 0, a byte each.
uint64_t SharedBuffers(uint64_t, uint64_t, uint64_t) {
  CImageFlowQ8* graph = Graph();
  if (graph == nullptr || graph->DescrCommonGet() == nullptr) return kBadArgument;
  const sImageFlowCommonBuffersQ8& b = graph->DescrCommonGet()->buffers;
  return b.clrBeTileBufCount | b.sbsLowBufCount << 8 | b.sbsHighBufCount << 16 |
         b.pyrYBufCount << 24 | b.pyrUVBufCount << 32 | b.pyrScale0BufCount << 40;
}
/// b: stride | width << 32; c: lines | count << 32 | still << 62 | withPD
/// << 63.
uint64_t Raw(uint64_t ch, uint64_t shape, uint64_t lines) {
  return OnChannel(ch, [shape, lines](CImageFlowQ8& g, size_t c) {
    return g.ImageCaptureLocalRawOutEnable(
        c, static_cast<uint32_t>(shape), static_cast<uint32_t>(shape >> 32),
        static_cast<uint32_t>(lines & 0xFFFF'FFFF), static_cast<uint32_t>(lines >> 32 & 0xFFFF),
        (lines >> 63 & 1) != 0, (lines >> 62 & 1) != 0);
  });
}
/// b: the eLocalRawPool the channel's capture filter writes to (0: the common
/// pools).
uint64_t RawPool(uint64_t ch, uint64_t pool, uint64_t) {
  return OnChannel(ch, [pool](CImageFlowQ8& g, size_t c) {
    g.LocalRawPoolSelect(c, static_cast<eLocalRawPool>(static_cast<int32_t>(pool)));
    return 0;
  });
}
/// b: size | stride << 32; c: shared. Answers whether a reference buffer came
/// back.
uint64_t TemporalReference(uint64_t ch, uint64_t shape, uint64_t shared) {
  return OnChannel(ch, [shape, shared](CImageFlowQ8& g, size_t c) {
    return g.CTFBufferMalloc(c, static_cast<uint32_t>(shape), static_cast<uint32_t>(shape >> 32),
                             shared != 0)
               ? 1
               : 0;
  });
}
/// Lets go of channel a's temporal-filter reference buffers, as the filter's stop does.
uint64_t TemporalReferenceFree(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) { return g.CTFBufferFree(c); });
}
/// The host's id-clear table bases as 0x3203 gives them: a = bases 0 | 1 << 32,
/// b = 2 | 3 << 32.
uint64_t IdClearBases(uint64_t first, uint64_t second, uint64_t) {
  if (CSystemConfigurator::instance == nullptr) return kBadArgument;
  const uint32_t bases[CSystemConfigurator::kIdClearTables] = {
      static_cast<uint32_t>(first), static_cast<uint32_t>(first >> 32),
      static_cast<uint32_t>(second), static_cast<uint32_t>(second >> 32)};
  CSystemConfigurator::instance->DsIdClrRegBaseSet(bases);
  return 0;
}

/// b: width | lines << 32; c: thumbnail count | common blocks << 32.
uint64_t Sifr(uint64_t ch, uint64_t size, uint64_t count) {
  return OnChannel(ch, [size, count](CImageFlowQ8& g, size_t c) {
    g.ThumbnailBufCountSet(c, static_cast<uint32_t>(count));
    g.EnableCommonHRBuffer(c, (count >> 32) != 0);
    return g.AllocateBufForSifr(c, static_cast<uint32_t>(size), static_cast<uint32_t>(size >> 32));
  });
}
/// The free buffers of a SIFR pool, and the address of the first of them << 32
/// (0 when it has none). b: BUFFPOOL_THUMBNAIL or BUFFPOOL_HUEMAP; c: 0 for the
/// graph's common pool, 1 for channel a's own ("FEPThumb" of its capture
/// filter, "HueMap" of the frame history).
uint64_t SifrPoolBuffers(uint64_t ch, uint64_t id, uint64_t own) {
  CImageFlowQ8* graph = Graph();
  if (graph == nullptr || ch >= kChannels || (id != BUFFPOOL_THUMBNAIL && id != BUFFPOOL_HUEMAP))
    return kBadArgument;
  CBufferPool* pool = nullptr;
  if (own == 0) {
    pool = graph->GraphPoolGet(static_cast<eImageFlowBufferPool>(id));
  } else {
    const sImageFlowChDescr& entry = graph->ChannelDescrGet(ch);
    const size_t kind = id == BUFFPOOL_THUMBNAIL ? FILTER_IC : FILTER_CHRONEL;
    const size_t slot = id == BUFFPOOL_THUMBNAIL ? 8 : 2;
    if (entry.pool != nullptr && entry.pool[kind] != nullptr) pool = entry.pool[kind][slot];
  }
  if (pool == nullptr) return kBadArgument;
  const uint64_t free = pool->BufferInPoolGet();
  uint64_t address = 0;
  if (CBuffer* buffer = pool->Get(os::kNoWait); buffer != nullptr) {
    address = buffer->AddressGet().value();
    buffer->Release();
  }
  return free | address << 32;
}

/// b: the eImageFlowStreamingMode; c: algorithm-control enable | dual << 1.
uint64_t StreamingMode(uint64_t ch, uint64_t mode, uint64_t flags) {
  return OnChannel(ch, [mode, flags](CImageFlowQ8& g, size_t c) {
    return g.StreamingModeSet(c, static_cast<eImageFlowStreamingMode>(mode), (flags & 2) != 0,
                              (flags & 1) != 0);
  });
}
uint64_t GeneralStart(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) { return g.GeneralProcessStart(c); });
}
uint64_t GeneralStop(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) { return g.GeneralProcessStop(c); });
}
uint64_t Reset(uint64_t ch, uint64_t, uint64_t) {
  return OnChannel(ch, [](CImageFlowQ8& g, size_t c) { return g.Reset(c); });
}
/// The host's 180-byte multi-camera session status over a buffer of 0xA5: the
/// bytes of the record that are not 0, and whether the byte after it kept its
/// 0xA5 << 32.
uint64_t SessionStatus(uint64_t, uint64_t, uint64_t) {
  constexpr size_t kRecordBytes = 180;
  CImageFlowQ8* graph = Graph();
  if (graph == nullptr) return kBadArgument;
  alignas(8) std::array<uint8_t, kRecordBytes + 8> bytes;
  bytes.fill(0xA5);
  graph->MultiCamSesionStatusGet(reinterpret_cast<sCIspCmdMultiCamSessionStatus*>(bytes.data()));
  uint64_t set = 0;
  for (size_t i = 0; i < kRecordBytes; ++i) set += bytes[i] != 0 ? 1 : 0;
  return set | uint64_t{bytes[kRecordBytes] == 0xA5} << 32;
}

/// b: width | lines << 32; c: levels | format << 8 | with UV << 16 | with
/// scale 0 << 17.
uint64_t Pyramid(uint64_t ch, uint64_t size, uint64_t shape) {
  return OnChannel(ch, [size, shape](CImageFlowQ8& g, size_t c) {
    return g.RequestAuxsclPYRBuffers(
        c, static_cast<uint32_t>(size), static_cast<uint32_t>(size >> 32), (shape >> 16 & 1) != 0,
        static_cast<uint32_t>(shape & 0xFF), static_cast<uint32_t>(shape >> 8 & 0xFF),
        (shape >> 17 & 1) != 0);
  });
}
/// b: width | lines << 32.
uint64_t VHDRRegistration(uint64_t ch, uint64_t size, uint64_t) {
  return OnChannel(ch, [size](CImageFlowQ8& g, size_t c) {
    return g.RequestVHDRRegistrationBuffers(c, static_cast<uint32_t>(size),
                                            static_cast<uint32_t>(size >> 32));
  });
}
/// The channel's VHDR registration buffers, and the pyramid's Y stride of level b << 32.
uint64_t ChannelBuffers(uint64_t ch, uint64_t level, uint64_t) {
  return OnChannel(ch, [level](CImageFlowQ8& g, size_t c) -> int64_t {
    return static_cast<int64_t>(g.ChannelDescrQ8Get(c).buffers.vhdrRegBufCount |
                                uint64_t{g.AuxSclPYRYOutputStrideGet(static_cast<uint32_t>(level))}
                                    << 32);
  });
}

/// b: the face-detection mask.
uint64_t FDOn(uint64_t ch, uint64_t mask, uint64_t) {
  return OnChannel(ch, [mask](CImageFlowQ8& g, size_t c) {
    return g.FDEnable(c, static_cast<unsigned int>(mask));
  });
}
uint64_t FDOff(uint64_t ch, uint64_t mask, uint64_t) {
  return OnChannel(ch, [mask](CImageFlowQ8& g, size_t c) {
    return g.FDDisable(c, static_cast<unsigned int>(mask));
  });
}
/// a: the channel, b: the mode (0 classic detection, 1 the AI camera).
uint64_t ConfigFD(uint64_t ch, uint64_t mode, uint64_t) {
  return OnChannel(
      ch, [mode](CImageFlowQ8& g, size_t c) { return g.ConfigDervo(static_cast<int>(mode), c); });
}
/// The channel's detection flags: enabled | permitted << 8 | AI camera bound << 16, and the
/// image's count of channels with detection << 32.
uint64_t FDState(uint64_t ch, uint64_t, uint64_t) {
  CImageFlowQ8* graph = Graph();
  if (graph == nullptr || ch >= kChannels) return kBadArgument;
  const sImageFlowChDescr& entry = graph->ChannelDescrGet(ch);
  return uint64_t{entry.fdEnabled} | uint64_t{entry.fdPermitted} << 8 |
         uint64_t{entry.aiCamBound} << 16 | uint64_t{CImageFlowQ8::FDActiveCountGet()} << 32;
}

/// A host-fed pool of id b recorded for the channel; the graph's common thumbnail pool stands in
/// for the host's, which gbslot then looks for.
uint64_t DynamicPool(uint64_t ch, uint64_t id, uint64_t) {
  return OnChannel(ch, [id](CImageFlowQ8& g, size_t c) {
    return g.BindDynamicBufferPool(c, static_cast<CImageFlowDynamicPooID>(id),
                                   g.GraphPoolGet(BUFFPOOL_THUMBNAIL));
  });
}
/// Whether slot c of kind b in the channel's pool table holds gbdyn's pool (1), another (2) or
/// none (0).
uint64_t PoolSlot(uint64_t ch, uint64_t kind, uint64_t slot) {
  CImageFlowQ8* graph = Graph();
  if (graph == nullptr || ch >= kChannels || kind >= kFilterKinds) return kBadArgument;
  CBufferPool** const pools = graph->ChannelDescrGet(ch).pool[kind];
  if (pools == nullptr) return kBadArgument;
  CBufferPool* const pool = pools[slot];
  return pool == nullptr ? 0 : pool == graph->GraphPoolGet(BUFFPOOL_THUMBNAIL) ? 1 : 2;
}

constexpr std::array<DrvStep, 32> kRows{{
    {"gbstart", Start},
    {"gbstop", Stop},
    {"gbunbind", Unbind},
    {"gbtear", TearDown},
    {"gbdown", Down},
    {"gbtiles", Tiles},
    {"gbmbnr", MBNR},
    {"gbgstart", GraphStart},
    {"gbgstop", GraphStop},
    {"gbcount", Counts},
    {"gbshared", SharedBuffers},
    {"gbidclr", IdClearBases},
    {"gbraw", Raw},
    {"gbrawsel", RawPool},
    {"gbctf", TemporalReference},
    {"gbctffr", TemporalReferenceFree},
    {"gbsifr", Sifr},
    {"gbsifrq", SifrPoolBuffers},
    {"gbsmode", StreamingMode},
    {"gbgpst", GeneralStart},
    {"gbgpsp", GeneralStop},
    {"gbreset", Reset},
    {"gbsess", SessionStatus},
    {"gbpyr", Pyramid},
    {"gbvhdr", VHDRRegistration},
    {"gbchbuf", ChannelBuffers},
    {"gbfdon", FDOn},
    {"gbfdoff", FDOff},
    {"gbcfgfd", ConfigFD},
    {"gbfd", FDState},
    {"gbdyn", DynamicPool},
    {"gbslot", PoolSlot},
}};

}  // namespace
}  // namespace graph_test

DRV_STEPS(gb, graph_test::kRows);
