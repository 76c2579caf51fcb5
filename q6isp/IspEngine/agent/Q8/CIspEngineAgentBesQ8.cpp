// The warp agent's life and its buffer sets: the engine it keeps, the records it takes from the
// configuration, auxiliary and compressed-size buffers, and the hand-on of the buffers.
#include "q6isp/IspEngine/agent/Q8/CIspEngineAgentBesQ8.h"

#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/CPoolSecured.h"
#include "q6isp/IspEngine/Q8/CIspOperationQ8.h"
#include "q6isp/IspEngine/agent/Q8/agent_buffers.h"
#include "q6isp/IspEngine/driver/Q8/CISPBESProcDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"
#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/misc/SysUtil.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/os/owned.h"
#include "vrn/os/pools.h"

namespace {
constexpr char kLogSource[] = "q6isp/IspEngine/agent/Q8/CIspEngineAgentBesQ8";
namespace wire = q6isp::wire;

constexpr size_t kBuffersPerSet = 5;
// The values are positions in the incoming set, so their order is part of the contract with
// whoever posts it.
enum BufferRole : size_t { kInput = 0, kOutput, kConfiguration, kAuxiliary, kSizes };
// The input, the sizes and six named buffers; HandOn fills the message in that count.
constexpr size_t kHandOnBuffers = 8;
constexpr uint32_t kClientSlots = 2;

using agent_buffers::IndexIn;
using agent_buffers::MetadataOf;

// The offset is tested first so that the subtraction cannot wrap. With 100 bytes, an 8-byte record
// at offset 96 fails because only 4 bytes remain, and offset 200 fails before anything is
// subtracted.
template <typename T>
bool Fits(std::span<const std::byte> bytes, uint64_t offset, uint64_t count = 1) {
  return offset <= bytes.size() && count * sizeof(T) <= bytes.size() - offset;
}
}  // namespace

CIspEngineAgentBesQ8::CIspEngineAgentBesQ8(const char* name, CObject* parent, int priority, int,
                                           size_t channels)
    : CMultiFilter(name, parent, priority, channels, channels, 1, 1, 1, 1, 0) {
  Initialization();
}

// The order matters. The task ends first, so that nothing is still running a warp; the driver goes
// before the request shadow and DMA manager it was built on; and the client goes after
// ReturnEngine, which needs its lock and its slot pool.
CIspEngineAgentBesQ8::~CIspEngineAgentBesQ8() {
  EndTask();
  delete driver_;
  ReturnEngine();
  if (client_ != nullptr) {
    client_->InterruptUnregister(interrupt_);
    client_->Mask(isp_engine::kBackEndDone);
    delete client_;
  }
  delete[] scratch_;
}

void CIspEngineAgentBesQ8::Initialization() {
  client_ = new CIspEngineClientQ8(NameAppend("IspEngClient"), this, kClientSlots, false);
  client_->Unmask(isp_engine::kBackEndDone);
  interrupt_ = client_->InterruptRegister(isp_engine::kBackEndDone, ISRBesProcDone, this);
  TakeEngine();
  if (request_ != nullptr) {
    driver_ = new CISPBESProcDrvQ8(NameAppend("IspBesProcDrv"), this, request_, manager_);
  }
  // scratch_ keeps the address that delete[] needs, while coefficients_ is the first 64-byte
  // boundary inside it: a block at 0x1010 gives 0x1040. Up to 63 bytes are lost to this, so the
  // usable part is shorter than kScratchBytes.
  scratch_ = new std::byte[kScratchBytes];
  if (scratch_ != nullptr) {
    coefficients_ =
        reinterpret_cast<int*>(base::AlignUp<uintptr_t>(reinterpret_cast<uintptr_t>(scratch_), 64));
  }
  // The task takes the semaphore and its signal, and returns both when it ends.
  signalTaken_ = CSignalPool::instance->Acquire();
  semaphore_ = CSemaphorePool::instance->Acquire();
  const os::Semaphore extra[] = {semaphore_};
  // The semaphore has to be acquired before this call, since it is handed to the task here.
  Spawn(kStackBytes, extra);
  std::memset(&compress_, 0, sizeof compress_);
  (void)Setup();
}

// F23: without a request shadow no driver is made and every run is refused, with a line here.
void CIspEngineAgentBesQ8::TakeEngine() {
  // The request index pool is static and so shared by all clients, which is why cells are taken
  // and returned under the client's lock.
  CScopedLock guard(client_->LockGet());
  requestCell_ = CIspEngineClientQ8::pReqIndexPool->Get();
  if (requestCell_ != nullptr) {
    // The cell serves as a token: its position in the pool picks the request shadow, and holding
    // the cell is what reserves that shadow. The manager below is chosen the same way from the
    // client's slot pool.
    requestIndex_ = IndexIn(*CIspEngineClientQ8::pReqIndexPool, requestCell_);
    request_ = CIspEngineClientQ8::ppReqList[requestIndex_];
  } else {
    requestIndex_ = CIspEngineClientQ8::kNoManager;
    VRN_ERROR("%s: no request shadow is free, warps are refused\n", NameGet());
  }
  managerCell_ = client_->SlotPoolGet()->Get();
  if (managerCell_ != nullptr) {
    managerIndex_ = IndexIn(*client_->SlotPoolGet(), managerCell_);
    manager_ = client_->ManagerGet(managerIndex_);
  } else {
    managerIndex_ = CIspEngineClientQ8::kNoManager;
  }
}

// Clears the cells and pointers after the return, so a second call gives nothing back twice.
void CIspEngineAgentBesQ8::ReturnEngine() {
  if (client_ == nullptr) return;
  CScopedLock guard(client_->LockGet());
  if (requestCell_ != nullptr) (void)CIspEngineClientQ8::pReqIndexPool->Return(requestCell_);
  if (managerCell_ != nullptr) {
    // The DMAs are switched off while the manager is still held, so that its next holder does not
    // inherit one that is enabled. GetDma may give null for an id, and such ids are skipped.
    for (uint32_t id = 0; id < isp_engine::kDmaIds; ++id) {
      if (CISPLogicalDMAQ8* dma = manager_->GetDma(id, false)) dma->SetEnable(false);
    }
    (void)client_->SlotPoolGet()->Return(managerCell_);
  }
  requestCell_ = managerCell_ = nullptr;
  request_ = nullptr;
  manager_ = nullptr;
}

// Wakes the waiting run through the semaphore number passed as the last argument, and only when a
// done bit is set. Other statuses signal nothing, but the return value is 1 either way.
int CIspEngineAgentBesQ8::ISRBesProcDone(void*, unsigned int status, eQeltInterruptSource,
                                         unsigned int, unsigned int semaphore) {
  if ((status & kDoneBits) != 0) CIspOperationQ8::SignalDone(semaphore);
  return 1;
}

void CIspEngineAgentBesQ8::Started() { (void)FilterStarted(); }
void CIspEngineAgentBesQ8::Stopped() { (void)FilterStopped(); }
int CIspEngineAgentBesQ8::FilterStarted() { return 0; }
int CIspEngineAgentBesQ8::FilterStopped() { return 0; }

// A null configuration leaves the current one in force. A configuration buffer with embedded
// compression later overwrites what is set here, as both write compress_.
void CIspEngineAgentBesQ8::CompressConfigSet(wire::sCIspCmdChGeneralProcessCompressConfig* config) {
  if (config != nullptr) std::memcpy(&compress_, config, sizeof compress_);
}

void CIspEngineAgentBesQ8::ChromaOffsetSet(float horizontal, float vertical) {
  chromaOffset_[0] = horizontal;
  chromaOffset_[1] = vertical;
}

// The record is copied out, so its offset needs no alignment. compress_ is cleared first, which
// leaves fields the embedded record does not carry at zero; an offset out of range returns earlier
// and keeps the previous settings.
void CIspEngineAgentBesQ8::TakeEmbeddedCompression(std::span<std::byte> metadata, uint32_t offset) {
  if (!Fits<wire::sCBesWarpEmbeddedCompression>(metadata, offset)) {
    VRN_ERROR("%s: embedded compression at %u lies outside the configuration\n", NameGet(), offset);
    return;
  }
  wire::sCBesWarpEmbeddedCompression embedded;
  std::memcpy(&embedded, metadata.data() + offset, sizeof embedded);
  std::memset(&compress_, 0, sizeof compress_);
  compress_.word12 = embedded.word12;
  compress_.inputCompressed = embedded.inputCompressed;
  compress_.outputCompressed = embedded.outputCompressed;
  compress_.word16 = embedded.word16;
  std::memcpy(&compress_.input, embedded.blocks[0], sizeof compress_.input);
  std::memcpy(&compress_.output, embedded.blocks[1], sizeof compress_.output);
}

// F8: the table's offset, its tile count and every tile's matrices must lie inside the metadata.
_sCBesWarpPicTileInfo* CIspEngineAgentBesQ8::TileTableOf(CBuffer* configuration) {
  const std::span<std::byte> metadata = MetadataOf(configuration);
  if (!Fits<wire::sCBesWarpConfigHeader>(metadata, 0)) return nullptr;
  wire::sCBesWarpConfigHeader header;
  std::memcpy(&header, metadata.data(), sizeof header);
  // An older version or a zero offset means no embedded record, and compress_ stays as it was last
  // set, possibly by an earlier buffer.
  if (header.version >= wire::kEmbeddedCompressionVersion && header.compressionOffset != 0) {
    TakeEmbeddedCompression(metadata, header.compressionOffset);
  }
  if (!Fits<_sCBesWarpPicTileInfo>(metadata, header.tileTableOffset)) {
    VRN_ERROR("%s: tile table at %u lies outside the configuration\n", NameGet(),
              header.tileTableOffset);
    return nullptr;
  }
  // The check above proved that the offset and the table record fit, so this cannot wrap. The
  // division drops a partial matrix at the end.
  const size_t behind = metadata.size() - header.tileTableOffset - sizeof(_sCBesWarpPicTileInfo);
  availableMatrices_ = static_cast<uint32_t>(behind / wire::kWarpMatrixBytes);
  // Points into the metadata itself, so the configuration buffer must stay held while the tiles
  // are in use; BufferProcessor releases it last.
  return reinterpret_cast<_sCBesWarpPicTileInfo*>(metadata.data() + header.tileTableOffset);
}

sCIspGeneralProcessOutputCompressedSize* CIspEngineAgentBesQ8::SizesOf(CBuffer* sizes) {
  const std::span<std::byte> metadata = MetadataOf(sizes);
  if (!Fits<wire::sCBesWarpSizesHeader>(metadata, 0)) return nullptr;
  wire::sCBesWarpSizesHeader header;
  std::memcpy(&header, metadata.data(), sizeof header);
  // The header is copied and may lie anywhere, but the sizes record is written in place through
  // the returned pointer, so its offset must be aligned as well as in range.
  if (!Fits<sCIspGeneralProcessOutputCompressedSize>(metadata, header.recordOffset) ||
      header.recordOffset % alignof(sCIspGeneralProcessOutputCompressedSize) != 0) {
    VRN_ERROR("%s: compressed sizes at %u lie outside their buffer\n", NameGet(),
              header.recordOffset);
    return nullptr;
  }
  return reinterpret_cast<sCIspGeneralProcessOutputCompressedSize*>(metadata.data() +
                                                                    header.recordOffset);
}

// Handles one buffer set from start to end: reads the auxiliary, sizes and configuration records,
// runs the warp if everything it needs is there, hands the buffers on when the extra bytes ask for
// it, and then releases the set. The records point into the buffers, so the release has to stay
// last.
void CIspEngineAgentBesQ8::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                           std::span<std::byte> extra) {
  const size_t channel = ChannelOfIndex(input);
  CTimeProfiler::Mark(GetString_eKTraceEventLog(kTraceEvent));
  if (CRPCClient::instance != nullptr) {
    CRPCClient::instance->TracePost2Host(8, 8, kTraceEvent, static_cast<uint32_t>(KS_inqtask()), 0,
                                         0);
  }
  const uint64_t now = IspTimeCodeGet();
  if (setsReceived_++ == 0) firstTime_ = now;
  // A set shorter than five buffers reads as null for the missing roles, just like an empty slot.
  auto at = [&](size_t role) { return role < buffers.size() ? buffers[role] : nullptr; };

  const sAuxiliaryMetaData* aux = nullptr;
  uint8_t lastTile = 0;
  const std::span<std::byte> auxBytes = MetadataOf(at(kAuxiliary));
  // Without an auxiliary record stripFrameCount_ keeps its last value and lastTile stays 0.
  if (Fits<sAuxiliaryMetaData>(auxBytes, 0)) {
    aux = reinterpret_cast<const sAuxiliaryMetaData*>(auxBytes.data());
    stripFrameCount_ = aux->stripFrameCount;
    lastTile = aux->lastTile;
  }
  sCIspGeneralProcessOutputCompressedSize* sizes = SizesOf(at(kSizes));
  // Has to run before the warp, as it also refreshes compress_ and availableMatrices_.
  _sCBesWarpPicTileInfo* tiles = TileTableOf(at(kConfiguration));
  if (driver_ == nullptr) {
    VRN_ERROR("%s: no request shadow, the warp is refused\n", NameGet());
  } else if (tiles != nullptr && at(kInput) != nullptr && at(kOutput) != nullptr) {
    const uint64_t start = IspTimeCodeGet();
    PicWarpTileProcess(at(kInput), at(kOutput), tiles, sizes, lastTile);
    processingTime_ += IspTimeCodeGet() - start;
    // Marks the sizes as passed to the warp, so that the clearing below skips them and does not
    // wipe its results.
    sizes = nullptr;
  }
  // A refused warp wrote nothing: its sizes say so.
  if (sizes != nullptr) *sizes = {};
  // The size must exceed the index before the byte is read. The hand-on does not depend on the
  // warp: after a refusal the set still goes on, with its sizes cleared.
  if (extra.size() > wire::kWarpHandOnByte &&
      std::to_integer<uint8_t>(extra[wire::kWarpHandOnByte]) == wire::kWarpHandOn) {
    HandOn(channel, at(kInput), at(kSizes), aux);
  }
  for (size_t role = 0; role < std::min(buffers.size(), kBuffersPerSet); ++role) {
    if (buffers[role] != nullptr) buffers[role]->Release();
  }
  lastTime_ = IspTimeCodeGet();
}

void CIspEngineAgentBesQ8::HandOn(size_t channel, CBuffer* input, CBuffer* sizes,
                                  const sAuxiliaryMetaData* aux) {
  CBuffer* named[kNamedBuffers] = {};
  // Without an auxiliary record all six entries stay null and the message still goes out with
  // those places empty.
  if (aux != nullptr) std::memcpy(named, aux->named, sizeof named);
  CPipe* pipe = OutputGet(channel, 0, 0);
  if (pipe != nullptr) {
    // The receiver sees positions, not names: the sizes sit third, between the first and second
    // named buffers. The sequence number sent along keeps 16 bits, so 65536 goes out as 0.
    CBuffer* const message[kHandOnBuffers] = {input,    named[0], sizes,    named[1],
                                              named[2], named[3], named[4], named[5]};
    // The pipe takes references of its own; the agent's go below and with the set.
    (void)pipe->Post(vrnMsg::Buffers(messageSequence_++ & 0xFFFF, message), os::kNoWait);
  }
  // The references that came in with the auxiliary record are dropped here even when there is no
  // output pipe, so this may run only once for a record.
  for (CBuffer* buffer : named) {
    if (buffer != nullptr) buffer->Release();
  }
}
