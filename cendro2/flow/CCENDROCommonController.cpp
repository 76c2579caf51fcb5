/*
 * Turns the operations of a codec controller into commands that run either in the caller's task or
 * in the controller's own. A negative mode goes straight to Dispatch; any other mode goes through
 * Post, and CmdProcessor then calls the same Dispatch in the controller's task, so both ways share
 * one set of actions. Stop and GetFrameType take neither way and work directly in the caller's
 * task. GetFrameType joins rate control and the frame-type decision, which may each be absent. The
 * remaining functions compute threshold tables and chroma sizes and write global motion to the
 * registers.
 */
#include "cendro2/flow/CCENDROCommonController.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "cendro2/pipe/encoder_window.h"
#include "cendro2/wire/encoder_registers.h"
#include "cendro2/wire/video_params.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

long TaskId() { return static_cast<long>(os::CurrentTask()); }

/// Whether a posted command of `code` carries its record.
bool CarriesRecord(int code) {
  switch (code) {
    case kCmdInit:
    case kCmdLrmeStart:
    case kCmdPipeStart:
    case kCmdTranscodeStart:
    case kCmdTranscodeDone:
      return true;
    default:
      return false;
  }
}

// Post copies a record into the fixed argument area of a message, so a record type that outgrows
// it has to fail the build here. InitRecord has its own check beside its declaration.
static_assert(sizeof(sCmdInformation) <= vrn::kCommandArgumentsSize &&
              sizeof(CENDROControllerTranscodeDoneCmd) <= vrn::kCommandArgumentsSize);

/// Argument bytes of a posted command of `code` that carries no record.
size_t MarkerSize(int code) { return code == kCmdReset ? 0 : 1; }

constexpr int32_t kEmpty = -1;
// Factors in units of 1/1024 of the scale. All of them lie below 1024, so table A's thresholds
// fall below the scale, while table B's factors all lie above 1024. Rows 2 to 4 are row 0 moved
// left by one to three places, with kEmpty filling the end.
constexpr std::array<std::array<int32_t, 16>, 5> kQpLutA{{
    {882, 651, 471, 328, 216, 115, 35, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,
     kEmpty, kEmpty},
    {802, 592, 428, 298, 196, 105, 32, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,
     kEmpty, kEmpty},
    {651, 471, 328, 216, 115, 35, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,
     kEmpty, kEmpty},
    {471, 328, 216, 115, 35, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,
     kEmpty, kEmpty},
    {328, 216, 115, 35, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,
     kEmpty, kEmpty, kEmpty},
}};
constexpr std::array<std::array<int32_t, 8>, 5> kQpLutB{{
    {1136, 1402, 1741, 2187, 2798, 3684, 5082, 7606},
    {1033, 1275, 1583, 1988, 2544, 3349, 4620, 6915},
    {1025, 1136, 1402, 1741, 2187, 2798, 3684, 5082},
    {1025, 1025, 1136, 1402, 1741, 2187, 2798, 3684},
    {1025, 1025, 1025, 1136, 1402, 1741, 2187, 2798},
}};
/// Rows 0 to 8 of each table, as indexes into the distinct rows above.
constexpr std::array<uint8_t, 9> kRowA{0, 0, 1, 1, 2, 2, 3, 3, 4};
// The two tables change rows at different steps: row 3, for example, takes distinct row 1 of table
// A but distinct row 2 of table B.
constexpr std::array<uint8_t, 9> kRowB{0, 1, 1, 2, 2, 3, 3, 4, 4};

}  // namespace

CCENDROCommonController::CCENDROCommonController(const char* name, CObject* parent, int priority,
                                                 size_t stack_size, bool verbose, size_t inputs,
                                                 size_t outputs)
    : CCENDROControllerBase(name, parent, priority, verbose, inputs, outputs),
      registers_(EncoderRegisters()) {
  // Started last, when the base and this class's members are initialised, because the commands
  // that the task runs work on them.
  Spawn(stack_size);
}

CCENDROCommonController::~CCENDROCommonController() {
  // The static-area task works on this controller's state: it ends first.
  static_task_.reset();
  // The task has to end before the deletes below, since its commands work with these objects.
  EndTask();
  delete rate_control_;
  delete frame_type_;
  delete mapped_memory_;
}

int CCENDROCommonController::Post(int code, void* argument, int mode, size_t record_size) {
  // The message word carries this controller's own count of posted commands. A command with a
  // record carries a copy of it, for the caller's record may be gone when the controller's task
  // runs the command. The reset has no argument; the ends of the low-resolution pass and of the
  // pipe, the bit accounting and the transcode error carry one byte, which their handlers do not
  // read.
  const bool carries_record = CarriesRecord(code) && argument != nullptr;
  // The size also tells the receiver what arrived: a record command posted with a null argument
  // shrinks to the one-byte marker, which CmdProcessor turns back into null.
  sCIOObjectCmd command(commands_posted_, code, carries_record ? record_size : MarkerSize(code));
  if (carries_record) std::memcpy(command.arguments, argument, record_size);
  const int result = Cmd(&command, mode);
  // Counts the attempt whatever Cmd answered, so a post that fails uses up a number too. The first
  // command carries 0.
  ++commands_posted_;
  return result;
}

void CCENDROCommonController::ChipReset() {
  Print(" + CCENDROCommonController::ProcessChipReset\n");
  for (const base::Bit bit :
       {wire::block_reset::kFirst, wire::block_reset::kSecond, wire::block_reset::kThird})
    PulseBits(registers_, wire::block_reset::kRegister, static_cast<uint32_t>(bit.mask()));
  Print(" - CCENDROCommonController::ProcessChipReset\n");
}

int CCENDROCommonController::Reset(int mode) {
  Print(" + CCENDROCommonController::Reset thread:%ld\n", TaskId());
  return RunOrPost(kCmdReset, nullptr, mode);
}

// The job does not travel: kCmdLrmeDone carries no record, and Dispatch does not pass the argument
// on when the command runs at once. The handler works from the controller's own state.
int CCENDROCommonController::LRMEDone(sCmdInformation* job, int mode) {
  return RunOrPost(kCmdLrmeDone, job, mode);
}

int CCENDROCommonController::TranscodeError(int mode) {
  // Set here rather than in the command, so the error is latched even while the command still
  // waits in the queue. The command itself only logs.
  transcode_error_ = true;
  return RunOrPost(kCmdTranscodeError, nullptr, mode);
}

int CCENDROCommonController::RateControlAccumulateBits(int mode) {
  return RunOrPost(kCmdAccumulateBits, nullptr, mode);
}

// Writes the register from the caller's task without posting, so it does not wait behind queued
// commands. Values 0 and 1 stop the pipe and 2 the transcode; any other value writes nothing and
// still answers 0.
int CCENDROCommonController::Stop(int which) {
  Print(" + CCENDROCommonController::Stop thread:%ld\n", TaskId());
  Print(" + CCENDROCommonController::ProcessStop thread:%ld\n", TaskId());
  if (which >= 0 && which <= 2) {
    const uint32_t stop =
        which == 2 ? wire::pipe_control::kStopTranscode : wire::pipe_control::kStopPipe;
    // Read, then written back with the stop bit added, to keep the register's other bits.
    registers_.write32(stop, registers_.read32(stop) | wire::pipe_control::kStop.mask());
  }
  Print(" - CCENDROCommonController::ProcessStop thread:%ld\n", TaskId());
  Print(" - CCENDROCommonController::Stop thread:%ld\n", TaskId());
  return 0;
}

void CCENDROCommonController::SetConfigurationValues(uint32_t first, uint32_t second) {
  channel_options_ = {first, second};
}

// The receiving end of Post. Only a record command of more than one byte passes its arguments on,
// so a handler sees null when the poster gave no record.
int CCENDROCommonController::CmdProcessor(int kind, size_t length, size_t, void* arguments) {
  // A record travels in the message; the one-byte arguments are not read.
  void* const argument = CarriesRecord(kind) && length > 1 ? arguments : nullptr;
  Print(" + CCENDROCommonController::CmdProcessor cmd:%d\n", kind);
  const int result = Dispatch(kind, argument);
  Print(" - CCENDROCommonController::CmdProcessor\n");
  return result;
}

int CCENDROCommonController::Dispatch(int kind, void* argument) {
  // Only INIT changes this. An unknown code is logged and also answers 0, so the result does not
  // reveal it.
  int result = 0;
  switch (kind) {
    case kCmdReset:
      Print("=====reset=====\n");
      // The block reset comes first; the pipe and transcode resets, which the codec supplies,
      // follow it.
      ChipReset();
      ProcessPipeReset();
      ProcessTranscodeReset();
      break;
    case kCmdInit:
      Print("=====init=====\n");
      result = ProcessInit(argument);
      break;
    case kCmdLrmeStart:
      Print("=====start low res=====\n");
      ProcessLRMEStart(argument);
      break;
    case kCmdPipeStart:
      Print("=====start pipe=====\n");
      ProcessPipeStart(argument);
      break;
    case kCmdTranscodeStart:
      Print("=====start transcode=====\n");
      ProcessTranscodeStart(argument);
      break;
    case kCmdStop:
      Print("=====stop=====\n");
      registers_.write32(
          wire::pipe_control::kStopPipe,
          registers_.read32(wire::pipe_control::kStopPipe) | wire::pipe_control::kStop.mask());
      break;
    case kCmdLrmeDone:
      Print("=====low res done=====\n");
      ProcessLRMEDone();
      break;
    case kCmdPipeDone:
      Print("=====pipe done=====\n");
      ProcessPipeDone();
      break;
    case kCmdTranscodeDone:
      Print("=====transcode done=====\n");
      ProcessTranscodeDone(argument);
      break;
    case kCmdAccumulateBits:
      Print("=====accutmulate bits=====\n");
      ProcessRateControlAccumulateBits();
      break;
    case kCmdTranscodeError:
      Print("=====transcode error=====\n");
      CLogger::Log("get transcode error\n");
      break;
    default:
      CLogger::Log("invalid encoding command\n");
  }
  return result;
}

void CCENDROCommonController::GetFrameType(wire::CENDRO_PICMGMT_FRAMEINFO_DATA& frame,
                                           const std::byte* update, FrameTypeAnswer& answer) {
  namespace rc = wire::rc_update;
  Print(" + CCENDROCommonController::getFrameType thread:%ld\n", TaskId());
  // Copied into a local so that the range check and the use below see the same value. A value
  // above 2 counts as 0.
  const uint32_t force = FieldOf<uint32_t>(update, rc::kForceKind);
  RCFrameInfo info{
      .frameNumber = frame.frame_number,
      .frameType = static_cast<FrameType>(frame.frame_type.get()),
      .pts = frame.time_stamp,
      .timeScale = static_cast<uint32_t>(frame.time_scale.get()),
      .forceKind = static_cast<ForceKind>(force <= 2 ? force : 0),
      .hierarchicalNumber = 0,
      .forceNonRefP = FieldOf<uint8_t>(update, rc::kSceneChange) != 0,
      .bitrate = FieldOf<uint32_t>(update, rc::kBitRate),
      // Pass word 1 is a look-ahead pass, which rate control keeps apart.
      .ctxIndex = FieldOf<uint32_t>(update, rc::kPassValue) == 1 ? 1u : 0u,
      .sceneChange = FieldOf<uint8_t>(update, rc::kIntraBlocks) != 0,
      .restartTiming = FieldOf<uint8_t>(update, rc::kResetRequest) != 0,
  };
  // Without a frame-type decision the caller gets this empty answer, and the frame keeps the type
  // it came with.
  answer = {};
  if (rate_control_ != nullptr) {
    const HIERARCHICAL_MODE mode = rate_control_->getHierarchicalMode();
    if ((mode == HIERARCHICAL_MODE(1) || mode == HIERARCHICAL_MODE(3)) &&
        FieldOf<uint8_t>(update, rc::kPOnly) != 0 && frame_type_ != nullptr)
      frame_type_->SetTransitionToPOnly(true);
    // Must precede the decision: the frame duration that rate control hands over further down
    // follows from the time stamps it was given.
    rate_control_->updatePTS(info);
  }
  if (frame_type_ != nullptr) {
    // Pass word 2 selects the decision's second set of parameters.
    frame_type_->SelectContext(FieldOf<uint32_t>(update, rc::kPassValue) == 2 ? 1u : 0u);
    // A time stamp of 0 is taken as no timing, so the decision keeps the duration it had.
    if (frame.time_stamp != 0 && rate_control_ != nullptr)
      frame_type_->UpdateFpsAndDuration(rate_control_->getFpsAndDuration().duration);
    const FrameDecision decision = frame_type_->FrameType(info);
    frame.frame_type = static_cast<uint32_t>(decision.type);
    // Read after the decision, which can fill in the number; info started with 0.
    frame.hierarchical_number = info.hierarchicalNumber;
    answer = {decision.temporalId, decision.layer, decision.anchorFlag};
  }
  // Comes last, so this frame's type is still decided with the timing from before the restart.
  if (rate_control_ != nullptr && info.restartTiming) rate_control_->Reset(info);
  Print(" - CCENDROCommonController::getFrameType thread:%ld\n", TaskId());
}

void CCENDROCommonController::generateQpLut(uint32_t scale, std::array<int32_t, 16>& a,
                                            std::array<uint32_t, 8>& b, uint32_t row,
                                            uint32_t count_a, uint32_t count_b) {
  // 8 is the last index of kRowA and kRowB, so higher rows share the last one.
  row = std::min<uint32_t>(row, 8);
  // Adding 512 before the shift by 10 rounds to the nearest: 882 with a scale of 16 gives 14,112 +
  // 512 = 14,624, and so 14. The product is taken in 32 bits, so with table B's largest factor,
  // 7606, the scale has to stay below about 564,000.
  const auto scaled = [scale](int32_t constant) {
    return (512u + static_cast<uint32_t>(constant) * scale) >> 10;
  };
  for (uint32_t i = 0; i < a.size(); ++i) {
    const int32_t constant = kQpLutA[kRowA[row]][i];
    a[i] = i < count_a && constant >= 0 ? static_cast<int32_t>(scaled(constant)) : -1;
  }
  for (uint32_t i = 0; i < b.size(); ++i) {
    const int32_t constant = kQpLutB[kRowB[row]][i];
    // Unused entries get opposite extremes, -1 in table A and 0xFFFF here. No row of table B has
    // an empty place, so here they come only from count_b.
    b[i] = i < count_b && constant >= 0 ? scaled(constant) : 0xFFFF;
  }
}

uint32_t CCENDROCommonController::MBChromaStride(uint32_t chroma_format_idc,
                                                 uint32_t separate_colour_plane_flag) {
  // Tested first because separately coded planes have no joint chroma, even with format 3.
  // Otherwise a 16x16 macroblock has 8x8, 8x16 or 16x16 samples a component: 64, 128 or 256.
  if (separate_colour_plane_flag != 0) return 0;
  switch (chroma_format_idc) {
    case 1:
      return 64;
    case 2:
      return 128;
    case 3:
      return 256;
    default:
      return 0;
  }
}

void CCENDROCommonController::program_async_gmv_params(const std::array<uint32_t, 4>& slot_words,
                                                       bool second_engine) {
  // List 1's words lie 4 bytes above list 0's, its second words 0x100 and 4 bytes above.
  namespace fetch = wire::fetch_units;
  constexpr uint32_t kCostMotionWords =
      wire::motion_est::CostGroup(0) + wire::motion_est::kMotionWords;
  constexpr uint32_t kSlotWordRegisters[] = {
      wire::pipe_geometry::kSelectors, wire::mb_input::kSlotWords,
      wire::motion_est::kSlotWords,    fetch::kSlotWords,
      fetch::kSearchSlotWords,         fetch::SearchUnit(fetch::kSearchSlotWords, 1)};
  constexpr uint32_t kSecondEngineSlotWord = fetch::SecondSet(fetch::kSlotWords);
  // Held per list because the distance between the lists differs: a whole cost group in the first
  // column, 4 bytes in the second.
  constexpr uint32_t kMotionWords[2][2] = {
      {kCostMotionWords, fetch::kMotionWords},
      {kCostMotionWords + wire::motion_est::kCostGroupStride, fetch::kMotionWords + 4}};
  constexpr uint32_t kSecondEngineMotionWord[2] = {fetch::SecondSet(fetch::kMotionWords),
                                                   fetch::SecondSet(fetch::kMotionWords) + 4};
  const hal::Window r = registers();
  for (uint32_t list = 0; list < kReferenceLists; ++list) {
    // A list without a valid reference is skipped, and its registers keep their earlier values.
    if ((slot_words[list] >> 31) == 0) continue;
    const _globalMotionDetector_t& motion = weights_.global_motion(list);
    // Bits 31 and 30 are set, the list number sits at the bottom, and the coarse motion takes 5
    // bits from bit 20 for x and 4 bits from bit 25 for y. The masks keep negative values in two's
    // complement and out of the neighbouring fields. For list 1 with x = -3 and y = 2 the word is
    // 0xC5D00001.
    const uint32_t coarse = 0xC0000000 + list +
                            ((static_cast<uint32_t>(motion.coarse_y) & 0xF) << 25) +
                            ((static_cast<uint32_t>(motion.coarse_x) & 0x1F) << 20);
    for (const uint32_t offset : kSlotWordRegisters) r.write32(offset + 4 * list, coarse);
    if (second_engine) r.write32(kSecondEngineSlotWord + 4 * list, coarse);
    // The fine motion is packed likewise, x in 9 bits from bit 0 and y in 8 bits from bit 11: x =
    // -3 and y = 2 give 0x1FD + 0x1000 = 0x11FD. Values outside -256 to 255 for x or -128 to 127
    // for y would wrap.
    const uint32_t fine = (static_cast<uint32_t>(motion.fine_x) & 0x1FF) +
                          ((static_cast<uint32_t>(motion.fine_y) & 0xFF) << 11);
    for (const uint32_t offset : kMotionWords[list]) r.write32(offset, fine);
    if (second_engine) r.write32(kSecondEngineMotionWord[list], fine);
  }
}

}  // namespace cendro
