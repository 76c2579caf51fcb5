// The codec-independent half of a client's codec controller: its task and the convention by which
// each operation runs at once or is posted there, the encoder block's reset and stop, the
// frame-type decision for ENCODEs that leave the type to the firmware, the encoding parameters
// that both codecs and the slice set-up share, and what both codecs take from the host's records
// and hand to rate control, the picture buffers and the static-area task.
//
// This file holds the object; common_init.cpp what INIT of either codec takes and creates,
// common_frame.cpp what each frame takes, asks and reports. The codec controllers keep apart what
// differs by codec: their pipe's register codes, their own records and steps, and their log lines.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "cendro2/dpb/CCENDROCommonDPB.h"
#include "cendro2/dpb/CFrameType.h"
#include "cendro2/flow/CCENDROControllerBase.h"
#include "cendro2/flow/MappedMemory.h"
#include "cendro2/flow/WeightEstimator.h"
#include "cendro2/pipe/CRateControl.h"
#include "cendro2/pipe/static_area_task.h"
#include "cendro2/wire/common_params.h"
#include "cendro2/wire/picture_management.h"
#include "hal/registers.h"

namespace cendro {

/// Task command codes of a codec controller.
enum CommonCommand : int {
  kCmdReset = 1,
  kCmdInit = 2,
  kCmdLrmeStart = 3,
  kCmdPipeStart = 4,
  kCmdTranscodeStart = 5,
  kCmdStop = 6,
  kCmdLrmeDone = 7,
  kCmdPipeDone = 8,
  kCmdTranscodeDone = 9,
  kCmdAccumulateBits = 10,
  kCmdTranscodeError = 11,
};

class CCENDROCommonController : public CCENDROControllerBase {
 public:
  CCENDROCommonController(const char* name, CObject* parent, int priority, size_t stack_size,
                          bool verbose, size_t inputs, size_t outputs);
  ~CCENDROCommonController() override;

  int Reset(int mode) override;
  int Stop(int which) override;
  int LRMEDone(sCmdInformation* job, int mode) override;
  /// Latches the error for the frame's completion, which the transcode's report ends.
  int TranscodeError(int mode) override;
  int RateControlAccumulateBits(int mode) override;
  bool GetFrameDropStatus() override { return GetFrameDropStatusFlag(); }
  bool GetDataRateLimitModeFlag() override { return IsDataRateLimitMode(); }
  void GetFrameType(wire::CENDRO_PICMGMT_FRAMEINFO_DATA& frame,
                    const std::byte* rate_control_update, FrameTypeAnswer& answer) override;
  void SetConfigurationValues(uint32_t first, uint32_t second) override;

  /// Per-QP thresholds: table A of 16 entries and table B of 8, from row `row` (at most 8).
  static void generateQpLut(uint32_t scale, std::array<int32_t, 16>& a, std::array<uint32_t, 8>& b,
                            uint32_t row, uint32_t count_a, uint32_t count_b);
  /// The blocks of the count bitmap, within the column mask, whose two-bit counter passes the
  /// counting mode (1: not 0, 2: upper bit set, 3: both bits set); 0 for any other mode.
  static uint32_t CalcAccumCPB0CntNMbs(const sCommonParams& parameters);
  /// Whether the frame of the current pipe context collects per-MB luma-variance statistics.
  static bool IsPerMbStatsLumaVarEnForCurFrame(const sCommonParams& parameters, bool force);
  /// Chroma samples a macroblock a component; 0 for 4:0:0, separate planes or unknown formats.
  static uint32_t MBChromaStride(uint32_t chroma_format_idc, uint32_t separate_colour_plane_flag);

  /// The reconstruction slots, side blocks, co-located and fixed buffers of a client's video
  /// parameters (`video` points at the host's CENDRO_VIDEO_PARAMS).
  static ReferenceBuffers ReferenceBuffersOf(const std::byte* video);
  /// The rate-control settings that both codecs take from the video parameters as they are; the
  /// codec fills in the mode, the QP offset and what its own records give.
  static sCRCInitParams RateControlParamsOf(const std::byte* video);
  /// The frame-type settings that both codecs take from the video parameters as they are: a
  /// closed GOP without hierarchy, which the codec may change from its own records.
  static sCFrameTypeInitParams FrameTypeParamsOf(const std::byte* video);
  /// Registers the client's reconstruction slots with `dpb` for pass 0 and, with a look-ahead,
  /// for pass 1; false when the buffer refuses them.
  [[nodiscard]] static bool ProvideReferences(CCENDROCommonDPB& dpb, uint32_t count,
                                              const ReferenceBuffers& buffers, uint32_t lookahead);
  /// The slices of a picture of `blocks` blocks in `rows` rows: by the blocks a slice when the
  /// slice record gives them, else by the slice number of the last row in the row-to-slice map.
  static uint32_t SliceCount(uint32_t blocks, uint32_t blocks_per_slice, uint32_t rows,
                             std::span<const uint8_t, kSliceMapRows> slice_map);
  /// Writes what a picture buffer chose into the frame's picture-management parameters.
  static void TakeReferencePointers(const ReferencePointers& pointers,
                                    wire::CENDRO_PICMGMT_PARAMS& picture);

 protected:
  /// What INIT hands its handler, and the status that the handler leaves in it.
  struct InitRecord {
    const std::byte* video;  ///< The client's video parameters, in host memory.
    uint32_t encoder_id;
    bool mcpu_direct_start;
    bool mcpu_enable;
    CCENDROPipeMcpuController* mcpu;
    uint32_t status;
  };
  static_assert(sizeof(InitRecord) <= vrn::kCommandArgumentsSize);

  /// Runs INIT at once for a negative mode, else posts it; answers the run's or the post's
  /// result, with the INIT status in `result`.
  int RunInit(const sCCendroInitCmdInternalParams& parameters, int mode, uint32_t& result);

  /// The field at `offset` of a host record, copied out once.
  template <typename T>
  static T FieldOf(const std::byte* record, size_t offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
  }
  /// A field of the client's video parameters during INIT.
  template <typename T>
  T Video(size_t offset) const {
    return FieldOf<T>(init_->video, offset);
  }

  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;
  /// Clears the encoding parameters for `codec` and sets what both codecs start from: a 640x480
  /// 4:2:0 picture of 8 bits, initial QPs of 26 and transform mode 2.
  void ClearEncodingParameters(uint32_t codec);
  /// What both codecs take of the video parameters as they are: the picture size, the debug mask,
  /// the rate-control flag, the IDR period, the look-ahead slot, the initial QPs and the coded
  /// buffers with their sizes and coded-data headers.
  void TakeVideoParameters();
  /// The QP-modulation switches of INIT: modulation, host QP tables and the static-area selection.
  void TakeQpModulation();
  /// The flat-area and extreme-luma switches of INIT; answers the perceptual-quality byte.
  uint8_t TakeFlatAreas();
  /// Flat areas need rate control on and QP modulation by the firmware's own tables.
  bool FlatAreasRunnable() const;
  /// An intra frame of SNR mode 1 or more switches the flat-area and extreme-luma modulation off;
  /// one of a lower mode gives them their values of INIT back. The frames after it keep either.
  void SwitchFlatAreasForSnrMode(int32_t snr_mode);
  /// The frame's pass word: 2 is the second pass, 1 a look-ahead pass, which rate control keeps
  /// in its second slot from then on.
  void TakePass(const wire::CENDRO_PICMGMT_PARAMS& picture);
  /// Creates the frame-type decision unless it exists: a second INIT keeps the first one's.
  void CreateFrameType(const sCFrameTypeInitParams& settings);
  /// Creates the rate control unless it exists, with a task of its own that serves only posted
  /// commands: named after the controller, a little more urgent than it. A second INIT keeps it.
  void CreateRateControlTask(bool verbose);
  /// Rate control's QP for a frame of pass `slot`, which keeps the pass's last QP as the previous
  /// one; `not_b` is the slice record's word that says the frame is no B frame.
  uint32_t RateControlledQp(unsigned slot, SliceType slice_type, uint32_t encode_order,
                            uint32_t display_order, uint32_t not_b);
  /// The client's static-area state as a grid of `width` by `height` blocks of `codec`.
  StaticAreaGrid StaticGridOf(uint32_t width, uint32_t height, Codec codec);
  /// With static areas, the state words of INIT; with selection 2, the static-area task started
  /// afresh over `grid`, created with its ring the first time.
  void StartStaticAreas(const StaticAreaGrid& grid);
  /// Takes the map of the task's last full window into the static-area map, waiting for the task
  /// to finish it; false when the task has no full window. `flagged` is the blocks it lowers.
  [[nodiscard]] bool TakeStaticAreaTaskMap(uint32_t& flagged);
  /// The picture format of the client's decoded-picture buffers.
  DpbFormat DpbFormatOf(bool two_side_blocks, bool compressed_references) const;
  /// What rate control and the picture buffer take of a frame: its number and type as the stage
  /// recorded them, the rest from its picture-management parameters; `pass` is rate control's
  /// and `timing_number` the frame's under which rate control keeps its time stamp.
  _sCENDROFrameInfo DpbFrameOf(const wire::CENDRO_PICMGMT_PARAMS& picture, uint32_t frame_number,
                               FrameType frame_type, uint32_t pass, uint32_t timing_number) const;
  /// The pipe's reset; when the stage drives the encoder CPUs, those of the codec's group are held
  /// while it runs and released after it.
  void ResetPipeHoldingUnits(bool h264_units, bool drive_units);
  /// Runs `code` at once for a negative mode, else posts it: an INIT, a stage start and the end of
  /// a transcode with a copy of their `record_size` bytes at `argument`.
  int RunOrPost(int code, void* argument, int mode, size_t record_size = 0) {
    return mode < 0 ? Dispatch(code, argument) : Post(code, argument, mode, record_size);
  }
  int Post(int code, void* argument, int mode, size_t record_size);
  /// The action of a command, with its banner line; 0, or the result of an INIT.
  int Dispatch(int kind, void* argument);

  hal::Window registers() const { return registers_; }

  /// Reports a stage's statistics to the flow controller on the notification pipe.
  void Notify(NotificationId id, uint32_t frame_number, bool done, uint32_t status,
              uint32_t lrme_mode, uint32_t slice_number = 0);

  /// Writes the global motion of reference lists 0 and 1 to the pipe's and the engines' slot
  /// words, for each list whose reference-slot word is valid (bit 31).
  void program_async_gmv_params(const std::array<uint32_t, 4>& slot_words, bool second_engine);

  uint32_t channel_option(unsigned index) const { return channel_options_[index & 1]; }

  /// The encoding parameters that both codecs and the slice set-up share.
  sCommonParams enc_{};
  bool defaults_set_ = false;
  /// The last INIT succeeded.
  bool ready_ = false;
  /// The record of the INIT being handled; null outside INIT.
  InitRecord* init_ = nullptr;
  /// The encoder CPUs that the pipe stage drives itself; null when it does not.
  CCENDROPipeMcpuController* mcpu_ = nullptr;
  /// Frames between IDRs, from the client's rate-control parameters.
  uint32_t idr_period_ = 0;
  /// Rate control's record of the frame's bits and complexity.
  sCRCStatPerFrame rc_stats_{};
  /// The storage of the static-area task's ring of CBP0 flag buffers.
  using Cbp0Storage = std::array<uint32_t, _CavlcCbp0FlagBufQueueType::kSlots *
                                               _CavlcCbp0FlagBufQueueType::kBufferBytes / 4>;
  std::unique_ptr<Cbp0Storage> cbp0_storage_;
  /// The static-area task of a client with selection 2. It works on the static-area state of
  /// `enc_`, so it is declared after it and ends first.
  std::unique_ptr<StaticAreaTaskClient> static_task_;
  /// A transcode error arrived for the frame being transcoded.
  bool transcode_error_ = false;

  CRateControl* rate_control_ = nullptr;
  CFrameType* frame_type_ = nullptr;
  MappedMemory* mapped_memory_ = nullptr;
  /// Global motion and weights from the low-resolution pass's statistics.
  WeightEstimator weights_;

 private:
  void ChipReset();

  const hal::Window registers_;
  uint64_t commands_posted_ = 0;
  std::array<uint32_t, 2> channel_options_{};
};

}  // namespace cendro
