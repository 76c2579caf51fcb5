// The AI-camera filter's resources: the five built-in networks, the one block of neural-engine
// shared memory that holds every network input and output, the per-channel output tables and
// algorithm containers, the processing context of the frame in flight, the CV pipe that makes the
// networks' inputs, and the completion semaphores the engine's replies signal. Set up once by
// `Initialize`, undone by `Release`; used on the filter's task only, but for the two callbacks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/IspEngine/Q8/CIspOperationCvPipeQ8.h"
#include "q6isp/common/misc/CDebugUtility.h"
#include "q6isp/filters/AICam/AcFrameInput.h"
#include "q6isp/filters/AICam/CAICamMetaDervo2.h"
#include "q6isp/filters/AICam/CAICamProcDervo2.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_symbol_buffer.h"
#include "q6isp/filters/Vision/Ombrel/CDcnProcQ8.h"
#include "q6isp/filters/Vision/Ombrel/CProfileUtility.h"
#include "q6isp/filters/neighbour_services.h"

class AcAlgorithmContainer;
class CAllocatorLinear;
class CIndexPool;
class CPipe;
class COmbrelClient;

/// The built-in networks, in the resource block's order.
enum AcNetwork : size_t {
  kAcNetDetection = 0,   ///< Program 9: faces and objects.
  kAcNetExemplar = 1,    ///< Program 10: the tracker's kernels.
  kAcNetXcorr = 2,       ///< Program 11: the tracker's cross-correlation.
  kAcNetAttributes = 3,  ///< Program 12.
  kAcNetSaliency = 4,    ///< Program 13.
  kAcNetworks = 5,
};

/// The frame in flight (one context).
struct CAICamProcDervo2::ProcessingContext {
  CDcnProcQ8::FrameContext frame;  ///< Frame number, call and completion times, slot 0's call.
  CBuffer* inputs[kAcFrameBuffers];
  uint32_t channel;
  uint32_t frameNumber;
  AcFrameInput input;
  CAICamMetaDervo2 writer;
  AcResult result;
  uint8_t busy;
  uint64_t detInput;  ///< Allocator-filled CPU addresses.
  uint64_t detOutput;
  uint64_t salOutput;
  uint32_t postMessage[2];  ///< Context index, frame number.
  sOmbrelIpcProgramCallParam exemplarCall;
  uint64_t exemplarBuffers[3];
  sOmbrelIpcProgramCallParam xcorrCall;
  uint64_t xcorrBuffers[4];
  sOmbrelIpcProgramCallParam attrCall;
  uint64_t attrBuffers[3];
  uint8_t runDetection;
  uint8_t runSaliency;
  uint8_t runTracking;
  // The crops of the frame, kept here rather than on the task's stack.
  AcTrkNetInputCropControls trkCrops;
  AcAttrNetInputCropControls attrCrops;
};

class CAICamProcDervo2::Resource {
 public:
  static constexpr uint32_t kProcedureAcam = 0x6163616D;  ///< 'acam'.
  static constexpr uint32_t ModelIndexs[kAcNetworks] = {9, 10, 11, 12, 13};
  static constexpr uint16_t kNetworkFlag = 1u << 1;
  static constexpr uint32_t kSaliencyOutputSize = 7168;
  static constexpr size_t kAttrOutputs = 7;
  static constexpr unsigned kMaxBatch = 10;

  /// One network's part of the resource block.
  struct NetRecord {
    uint64_t scratch;
    sCIspSymbolBuffer* tables[kMaxChannels];
    intptr_t done;  ///< Its completion semaphore.
  };

  int Initialize(void* callbackContext, ControlBlock* const* controls, uint32_t debugLevel);
  void Release();
  unsigned int AttrSetNetOutputSym(ControlBlock& control, uint32_t faces, uint32_t channel);
  /// The bytes the attribute outputs span at the largest batch size.
  static uint32_t AttrOutputLayout();
  /// The batch size for `count` with `mask`'s low ten bits.
  static unsigned int BatchSize(uint16_t mask, uint32_t count);
  /// The shared block is forgotten, unfreed (after a lost link).
  void ForgetSharedBlock();

  bool IsInitialised() const { return resourceInitialised != 0; }

  /// The CPU's pointer for an address in the shared block, as the allocator gave it; the calls
  /// take the addresses, the CPU, the CV pipe and the nodes the pointers.
  uint8_t* Cpu(uint64_t address) const {
    if (shared.base == 0 || address < blockAddress || address - blockAddress >= shared.size) {
      return nullptr;
    }
    return reinterpret_cast<uint8_t*>(shared.base) + (address - blockAddress);
  }

  uint64_t CpuWord(uint64_t address) const { return reinterpret_cast<uint64_t>(Cpu(address)); }

  /// A host file written through the debug utility, timed in profile node 16.
  template <typename... Arguments>
  void TimedFileWrite(const void* data, size_t size, const char* format, Arguments... arguments) {
    if (debug == nullptr) return;
    if (profile != nullptr) profile->startNode(16, "RPC filewrite");
    (void)debug->fileWrite(data, size, format, arguments...);
    if (profile != nullptr) profile->stopNode(16);
  }

  std::array<AcAlgorithmContainer*, kMaxChannels> containers{};
  COmbrelClient* client = nullptr;
  CAllocatorLinear* allocator = nullptr;
  COmbrelModelInfo networks[kAcNetworks] = {};
  ProcessingContext context{};
  NetRecord detection{}, saliency{}, attributes{};
  AcDetControl detControls[kMaxChannels] = {};
  AcTrkControl trkControls[kMaxChannels] = {};
  AcAttrControl attrControls[kMaxChannels] = {};
  uint64_t trkScratch = 0;
  intptr_t trkAttrDone = 0;
  uint32_t channelCount = 0;
  CIndexPool* contextPool = nullptr;
  std::array<CPipe*, kMaxChannels> postProcPipes{};
  CIspOperationCvPipeQ8* cvOp = nullptr;
  void* cvPio = nullptr;
  CIspOperationCvPipeQ8::Config cvConfig{};
  CIspOperationCvPipeQ8::RunTimeResource* cvRuntime = nullptr;
  CProfileUtility* profile = nullptr;
  CDebugUtility* debug = nullptr;
  std::byte* replayBuffer = nullptr;
  size_t replayBytes = 0;  ///< What the replay buffer holds room for.
  uint8_t resourceInitialised = 0;

  COmbrelSharedMemoryHandle shared{};  ///< Its base is the CPU's pointer.
  uint64_t blockAddress = 0;           ///< The block's address, that of its first request.
  /// The writer of the frame being built, before it is copied into the context.
  CAICamMetaDervo2 writer;
  /// Where the allocator placed the tracker's and the attributes' buffers.
  struct {
    uint64_t kernels[kMaxChannels], scoreMaps[kMaxChannels];
    uint64_t searchCrops, exemplarCrops, attrInput, attrOutput;
  } placed{};
  uint32_t cropCount = 0;  ///< Running count of crops written to host files.
  bool signalTaken = false;

 private:
  bool InitializeNetworks(void* callbackContext);
  void CreateTables(ControlBlock* const* controls);
  void RequestBuffers(ControlBlock* const* controls);
  void PlaceBuffers(ControlBlock* const* controls);
  /// The largest of `layout` and the description sizes at call position `position` of each
  /// network in `users`: each buffer holds whatever any call at that position says it holds.
  uint64_t BufferSize(uint64_t layout,
                      std::initializer_list<std::pair<AcNetwork, unsigned>> users) const;
};

/// Fills and sends one call of the exemplar, cross-correlation or attribute network.
void AcTrkNetProcessor(const uint64_t* buffers, sOmbrelIpcProgramCallParam* block,
                       const COmbrelModelInfo& network, const COmbrelSharedMemoryHandle& shared,
                       unsigned int procedureIndex, unsigned int contextIndex,
                       uint32_t frameNumber);
/// Runs one crop on the CV pipe: nothing when the configuration is not valid.
void AcCropFromYuvPyramid(const AcCropResizeCfg& config, const AcFrameInput& input,
                          uint8_t* destination, CAICamProcDervo2::Resource& resource,
                          const CAICamProcDervo2::ControlBlock& control);
/// Prints the processing windows' crops and sizes when `level` is 50 or more.
void AcWindowInfo(size_t channel, uint32_t frame, int level);
/// Walks the faces and prints nothing.
void AcPrintResult(const AcResult& result, int level);
/// Sets the channel's detection, tracking and attribute controls for the frame.
void AcSetFrameInfo(CAICamProcDervo2::Resource& resource, const CAICamProcDervo2::ControlBlock& c,
                    uint32_t channel, const AcFrameInput& input, uint32_t orientation);
/// The pyramid from the replay buffer; false when the buffer has no room for the debug block or a
/// level does not fit its room.
bool AcReplayLoadInput(CAICamProcDervo2::Resource& resource, AcFrameInput& input);
