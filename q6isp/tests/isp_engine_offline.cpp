// The engine image's jobs over the offline operations, the engine agents and the debug data-file
// utility. Each prints what it saw for its scenario to judge; the expected words are worked out
// by hand from the operations' register layouts.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "hal/memory.h"
#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/CPIODMA.h"
#include "q6isp/IspEngine/CPoolSecured.h"
#include "q6isp/IspEngine/Q8/CIspOperationCvPipeQ8.h"
#include "q6isp/IspEngine/Q8/CIspOperationNccQ8.h"
#include "q6isp/IspEngine/Q8/CIspOperationResKeyQ8.h"
#include "q6isp/IspEngine/Q8/CIspOperationVisPipeQ8.h"
#include "q6isp/IspEngine/agent/Q8/CIspEngineAgentQ8.h"
#include "q6isp/IspEngine/agent/Q8/CIspEngineAgentVisionQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAQ8.h"
#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/misc/CDebugUtility.h"
#include "q6isp/tests/isp_engine_offline_jobs.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/heap.h"
#include "vrn/os/os.h"

using namespace offline_test;

namespace {

// Prints one result line and returns nothing, so a failed check never stops a job; a failure shows
// only in the log. Both values widen to 64 bits, and an int of -1 widens to all ones. That is why
// callers write `+ 1` on calls that fail with -1 and expect 0.
void Check(const char* what, uint64_t got, uint64_t expected) {
  if (got == expected) {
    CLogger::Print("check %s: ok\n", what);
  } else {
    CLogger::Print("check %s: FAIL got 0x%" PRIx64 " want 0x%" PRIx64 "\n", what, got, expected);
  }
}

/// PIO memory of `bytes` that the operation under test owns for the job.
struct PioMemory {
  // The memory starts zeroed. In the initialisers `bytes` is the parameter, not the member. The
  // jobs declare this before they create the operation and delete the operation first, so the
  // packets' memory outlives the operation built on it.
  explicit PioMemory(uint32_t bytes) : bytes(bytes), memory(_vrnCalloc(1, bytes)) {}
  ~PioMemory() { _vrnFree(memory); }
  uint32_t bytes;
  void* memory;
};

/// The bank field of every stored generic packet.
uint32_t StoredBanks(const CIspOperationQ8& operation) {
  // Stored generic packets are four words apart, and the bank is the three-bit field at bit 21 of
  // each packet's first word. The fields are ORed together, so 0 proves that every packet
  // addresses bank 0, while another value does not tell which packet differs.
  const auto* words = static_cast<const uint32_t*>(operation.PioBufferGet());
  uint32_t fields = 0;
  for (uint32_t i = 0; i < operation.GenericPacketCountGet(); ++i) fields |= words[4 * i] >> 21 & 7;
  return fields;
}

/// A kind whose configuration is a list of classic write packets addressing bank 0.
class ClassicPioOperation final : public CIspOperationQ8 {
 public:
  // The packet area is the block less kReservedAreaBytes at its end. Clearing genericPioFlag marks
  // the contents as a classic list, whose length is counted in words rather than in packets.
  explicit ClassicPioOperation(PioMemory& pio) : CIspOperationQ8("ClassicOp", CRoot::Instance()) {
    AttachPio(pio.memory, pio.bytes, pio.bytes - kReservedAreaBytes);
    genericPioFlag = 0;
    auto* words = static_cast<uint32_t*>(pioBuffer);
    const uint32_t first[3] = {}, second[1] = {};
    // The length returned for the first packet is where the second starts. One header and three
    // values take words 0 to 3, one header and one value take words 4 and 5, so the list is 6
    // words long. ValuesSet and HeadersGet rely on exactly this layout.
    classicPioLength = CPIODMA::GenPIOOneWrite(words, 16, first, 3, kRegisterLow + kClassicFirst);
    classicPioLength += CPIODMA::GenPIOOneWrite(words + classicPioLength, 16, second, 1,
                                                kRegisterLow + kClassicSecond);
  }
  /// The four values that the list writes: `base` + 1 to + 4.
  void ValuesSet(uint32_t base) {
    auto* words = static_cast<uint32_t*>(pioBuffer);
    // Words 0 and 4 are headers and must be skipped. The increment comes before the store, so a
    // base of 0x100 stores 0x101, 0x102, 0x103 and 0x104.
    for (const uint32_t at : {1u, 2u, 3u, 5u}) words[at] = ++base;
  }
  uint32_t LengthGet() const { return classicPioLength; }
  /// The two header words, first in the low half.
  uint64_t HeadersGet() const {
    const auto* words = static_cast<const uint32_t*>(pioBuffer);
    return uint64_t{words[4]} << 32 | words[0];
  }
  int Reserved40() override { return 0; }

 private:
  /// Bank 0's registers as a write packet's address gives them.
  static constexpr uint64_t kRegisterLow = 0x2B80'0000;
};

// Writes the same list to bank 1 and then to bank 0, with other values each time: 0x101 to 0x104
// go to bank 1 and 0x201 to 0x204 to bank 0. The headers are taken before the first write, so a
// bank address left behind in the stored list by the bank 1 write shows as a difference.
void ClassicPackets() {
  PioMemory pio(512);
  auto* operation = new ClassicPioOperation(pio);
  Check("two packets of 3 and 1 words", operation->LengthGet(), 6);
  const uint64_t headers = operation->HeadersGet();
  operation->ValuesSet(0x100);
  operation->WriteRegisterFromPIO(1);
  Check("the stored packets address bank 0 again", operation->HeadersGet(), headers);
  operation->ValuesSet(0x200);
  operation->WriteRegisterFromPIO(0);
  Check("bank 0 leaves the headers", operation->HeadersGet(), headers);
  delete operation;
}

// Takes the resize and key-point kind from a reset record through its stored packets, a write to
// bank 1, reading results back from bank 0, and a second configuration that sends a single packet.
// The steps build on each other: the later checks use the same operation, record and result.
void ResizeKeyPackets() {
  static CIspOperationResKeyQ8::Config config;
  CIspOperationResKeyQ8::resetConfig(config);
  // Two fields share one check: mode A moves up four bits and the enable word stays below, so 1
  // and 1 give 0x11. Other checks here pack several values in the same way, and the expected side
  // must use the same shifts.
  Check("a reset record sets mode A bit 0 and the enable word", config.modeA << 4 | config.enable,
        0x11);
  config.width = 640;
  config.height = 480;
  config.modeA = 0;
  config.keyThreshold0 = 0x123;
  // The 65 entries run from 0x80 to 0xC0, so each one differs and still fits a byte.
  for (uint32_t i = 0; i < 65; ++i) config.table[i] = static_cast<uint8_t>(0x80 + i);
  PioMemory pio(CIspOperationResKeyQ8::sharedMemorySize());
  Check("the pass's PIO memory", pio.bytes, 960);
  auto* operation =
      new CIspOperationResKeyQ8("KeyOp", CRoot::Instance(), &config, pio.memory, pio.bytes);
  Check("three packets", operation->GenericPacketCountGet(), 3);
  Check("source 18 on section 46", operation->DataSourceGet() << 8 | operation->SectionListGet()[0],
        18 << 8 | 46);
  operation->WriteRegisterFromPIO(1);
  Check("the stored packets address bank 0 again", StoredBanks(*operation), 0);
  // Last bank 1 and a count of one write to bank 1 pack to 0x11.
  Check("bank 1 counted", operation->LastBankGet() << 4 | operation->BankCountGet(1), 0x11);
  CLogger::Print("packets written to bank 1\n");

  // The result record comes from the bank's registers, the grid transposed, and goes only where
  // the processor can write.
  CIspHWRegConfig& bank0 = *CIspHWRegConfig::pHWBank[0];
  bank0.WriteRegValue(0x80118, 7);
  bank0.WriteRegValue(0x80104, 0x1234);
  // Register k holds 0x100 + k, so a value names the register it came from. The record is the
  // transpose: register k lands in grid[(k % 5) * 5 + k / 5]. Register 5, at 0x800B4, therefore
  // goes to grid[1], and register 1, at 0x800A4, to grid[5].
  for (uint32_t k = 0; k < 25; ++k) bank0.WriteRegValue(0x800A0 + 4 * k, 0x100 + k);
  static CIspOperationResKeyQ8::sResult result;
  // Describes the record as a one-line buffer whose width in bytes limits how much is copied. The
  // address has to be one that the processor can write, as the result is stored by the call
  // itself.
  q6isp::wire::sCIspBuffer extra{.address = hal::AddressOf(&result).value(),
                                 .reserved = 1,
                                 .width = sizeof result,
                                 .height = 1,
                                 .stride = sizeof result};
  operation->ReadAllResultFromHW(0, &extra);
  Check("result count and sum", uint64_t{result.count} << 32 | result.sum, 7ull << 32 | 0x1234);
  Check("grid row 0, column 1 from 0x800B4", result.grid[1], 0x105);
  Check("grid row 1, column 0 from 0x800A4", result.grid[5], 0x101);
  Check("grid row 4, column 4 from 0x80100", result.grid[24], 0x118);
  // A 64-byte result block takes the record's first 64 bytes: grid words 0-13.
  result.grid[13] = result.grid[14] = 0x55;
  // 64 bytes are 16 words: the count, the sum and 14 grid words. grid[13] is the last word inside
  // and grid[14] the first outside, so marking both with 0x55 catches a copy that is one word
  // short or one too long. grid[13] is row 2, column 3, hence register 17 and value 0x111.
  extra.width = extra.stride = 64;
  operation->ReadAllResultFromHW(0, &extra);
  Check("a 64-byte block takes grid word 13", result.grid[13], 0x111);
  Check("a 64-byte block leaves grid word 14", result.grid[14], 0x55);
  // Without a result buffer the call has only to return; there is nothing to compare afterwards.
  operation->ReadAllResultFromHW(0, nullptr);
  extra.address = 0x7'0000'0000;
  // Marks the record before the read with the unreachable address, so a result that still went to
  // the old place would replace 0x55 with the 7 in the register.
  result.count = 0x55;
  operation->ReadAllResultFromHW(0, &extra);
  Check("an unreachable result buffer is left alone", result.count, 0x55);

  config.modeA = 1u << 9;
  // A new configuration replaces the stored packets instead of adding to them: the count falls
  // from three to one.
  operation->setConfig(config);
  Check("mode A bit 9 sends one packet", operation->GenericPacketCountGet(), 1);
  operation->WriteRegisterFromPIO(0);
  CLogger::Print("image written to bank 0\n");
  delete operation;
}

// Builds the cross-correlation kind's packets from two tables of different lengths, writes them to
// bank 0, and then tries table lengths just over the limit. The refusals come last because they
// leave the operation without packets.
void CrossCorrelationPackets() {
  static CIspOperationNccQ8::Config config;
  CIspOperationNccQ8::resetConfig(config);
  config.words[0] = 0xFFFF'FFFF;
  config.words[5] = 0x10F;  // F = 1: the fixed-mode words stay 0.
  config.first.length = 3;
  config.first.words[0] = 0x11;
  config.first.words[1] = 0x12;
  config.first.words[2] = 0x13;
  // Bit 30 is set on top of a length of 2. With only the low 30 bits counted, the table has two
  // words and passes the limit of 2,048; taken whole, the number would be far over it.
  config.second.length = 0x4000'0002;  // Taken as a 30-bit count.
  config.second.words[0] = 0x21;
  config.second.words[1] = 0x22;
  PioMemory pio(CIspOperationNccQ8::sharedMemorySize());
  Check("the cross-correlation's PIO memory", pio.bytes, 16'960);
  auto* operation =
      new CIspOperationNccQ8("NccOp", CRoot::Instance(), &config, pio.memory, pio.bytes);
  Check("five packets", operation->GenericPacketCountGet(), 5);
  operation->WriteRegisterFromPIO(0);
  CLogger::Print("cross-correlation written to bank 0\n");

  config.first.length = 2049;
  Check("a first table over 2,048 words is refused", operation->setConfig(config) != 0, 1);
  // The first length goes back to a valid 3 before the second is made too long, so the next
  // refusal can only come from the second table.
  config.first.length = 3;
  config.second.length = 2049;
  Check("a second table over 2,048 words is refused", operation->setConfig(config) != 0, 1);
  Check("a refused record leaves no packets", operation->GenericPacketCountGet(), 0);
  delete operation;
}

void VisionPipePackets() {
  static CIspOperationVisPipeQ8::Config config;
  CIspOperationVisPipeQ8::configReset(config);
  // Control 8 above resizer flag 1 gives 0x81.
  Check("a reset pipe's control and resizer flag",
        config.pipe[1].control << 4 | config.pipe[1].resizerFlag, 0x81);
  ResizeConfig resize{};
  // The steps are 16.16 fixed-point numbers, crop size over output size: 1920 / 960 is 2.0, or
  // 0x2'0000, and its inverse 0.5 is 0x8000. The crop offset is kept in eighths of a pixel with
  // the fraction dropped: 10.3 * 8 = 82.4 becomes 82.
  getResizeConfig(resize, {.inputWidth = 1920,
                           .inputHeight = 1080,
                           .outputWidth = 960,
                           .outputHeight = 540,
                           .cropX = 10.3f,
                           .cropY = 0,
                           .cropWidth = 1920,
                           .cropHeight = 1080});
  Check("step 2.0", resize.stepX, 0x2'0000);
  Check("inverse step 0.5", resize.inverseStepX, 0x8000);
  Check("down-scaling", resize.downScaling << 1 | resize.downScalingCopy, 3);
  Check("crop 10.3 in eighths", resize.cropX, 82);
  ResizeConfig unity{};
  getResizeConfig(unity, {.inputWidth = 64,
                          .inputHeight = 32,
                          .outputWidth = 64,
                          .outputHeight = 32,
                          .cropX = 0,
                          .cropY = 0,
                          .cropWidth = 64,
                          .cropHeight = 32});
  // The horizontal step is in the high 32 bits and the vertical inverse step in the low 32; 1.0 is
  // 0x1'0000 in both.
  Check("unit steps", uint64_t{unity.stepX} << 32 | unity.inverseStepY, 0x0001'0000'0001'0000);
  Check("no down-scaling at unit steps", unity.downScaling, 0);
  ResizeConfig none{};
  // The fields left out are zero, the output height among them. The division by a zero width must
  // end in the largest 32-bit step and not in a fault.
  getResizeConfig(none, {.inputWidth = 64, .inputHeight = 32, .outputWidth = 0, .cropWidth = 64});
  Check("an output of width 0 saturates the step", none.stepX, 0xFFFF'FFFF);

  // Configured for pipe 0: the kind still programs pipe 1, from pipe 1's record.
  CIspOperationVisPipeQ8::configRes(config, resize, false);
  // These fields go straight into pipe 1's record, because the resize set-up above went to pipe
  // 0's. The four PDP words 0xA0 to 0xA3 make the table non-empty, and the packet count below
  // includes the packet that carries it.
  config.pipe[1].outputWidth = 320;
  config.pipe[1].outputHeight = 240;
  config.pipe[1].pdpEnable = 1;
  config.pipe[1].pdpLength = 4;
  for (uint32_t i = 0; i < 4; ++i) config.pipe[1].pdpTable[i] = 0xA0 + i;
  CIspOperationVisPipeQ8::configMms(config, {.word0 = 0, .word1 = 0x12'3456, .word2 = 0x77}, true);
  PioMemory pio(6016);
  auto* operation =
      new CIspOperationVisPipeQ8("VisOp", CRoot::Instance(), &config, pio.memory, pio.bytes);
  Check("four packets with the PDP table", operation->GenericPacketCountGet(), 4);
  operation->WriteRegisterFromPIO(1);
  CLogger::Print("vision pipes written to bank 1\n");

  // One word over the limit of 1,156, with the rest of the record unchanged, so the length alone
  // is the reason for the refusal.
  config.pipe[1].pdpLength = 1157;
  Check("a PDP table over 1,156 words is refused", operation->setConfig(config) != 0, 1);
  delete operation;
}

// Covers the second computer-vision pipe: its source and section, its kind flags, a packet write
// to bank 0 and the unpacking of its statistics from bank 1. The PIO block of 576 bytes is the 320
// bytes of packets plus the 256 reserved ones that the size query reports.
void ComputerVisionPackets() {
  CIspOperationCvPipeQ8::Config config{};
  config.control = 1;
  config.inputWidth = 100;
  config.inputHeight = 50;
  config.mode = 5;
  config.invert = 0;
  config.extraInput = 1;
  PioMemory pio(576);
  unsigned int packets = 0, reserved = 0;
  CIspOperationCvPipeQ8::GetPIOMemroySize(&packets, &reserved);
  Check("the pipe's PIO memory", packets << 16 | reserved, 320 << 16 | 256);
  auto* operation =
      new CIspOperationCvPipeQ8("CvOp", CRoot::Instance(), &config, pio.memory, pio.bytes);
  Check("the second pipe is source 15 on section 51",
        operation->DataSourceGet() << 8 | operation->SectionListGet()[0], 15 << 8 | 51);
  Check("kind flags: second pipe, extra input, no inversion", operation->KindFlagsGet(), 3);
  operation->WriteRegisterFromPIO(0);
  CLogger::Print("second computer-vision pipe written to bank 0\n");
  CIspHWRegConfig& bank1 = *CIspHWRegConfig::pHWBank[1];
  // Eighteen registers from 0x38584 hold 0x1000 + k, so each expected value below names its
  // register. Register 4, at 0x38594, holds 0x1004 and splits into a low half 0x1004 and a high
  // half 0.
  for (uint32_t k = 0; k < 18; ++k) bank1.WriteRegValue(0x38584 + 4 * k, 0x1000 + k);
  static CIspOperationCvPipeQ8::sResult result;
  q6isp::wire::sCIspBuffer extra{.address = hal::AddressOf(&result).value(), .reserved = 1};
  operation->ReadAllResultFromHW(1, &extra);
  Check("the second pipe's sums", result.sums[2], 0x1002);
  Check("the halves of 0x38594", uint64_t{result.lows[1]} << 16 | result.highs[1], 0x1004'0000);
  // A pair takes its low and high words from registers three apart, one register per channel.
  // Channel 1 of the first pair uses registers 7 and 10, and channel 2 of the second uses 14 and
  // 17, which is the last of the eighteen.
  Check("the first pair of channel 1", result.first[1], 0x100Aull << 32 | 0x1007);
  Check("the second pair of channel 2", result.second[2], 0x1011ull << 32 | 0x100E);
  delete operation;
}

void Packets() {
  ResizeKeyPackets();
  CrossCorrelationPackets();
  VisionPipePackets();
  ComputerVisionPackets();
}

constexpr int kBackChannelPriority = 30;
constexpr int kAgentPriority = 40;
// Both the size of the agent's pool and the number of free command records that the checks expect
// when no command is outstanding. A smaller number there means that a command kept its record.
constexpr int kAgentPool = 96;
constexpr size_t kAgentChannels = 6;

/// The back channel and the debug utility, as the controller and the configurator make them.
struct HostFiles {
  // The back channel is made and enabled before the utility and deleted after it, so it is there
  // for the utility's whole life. From here on the static calls of CDebugUtility find an instance.
  HostFiles() {
    const vrn::ChannelRef channel = vrn::ChannelRef::Named("IO_T2H");
    rpc = new CRPCClient("RPCDaemon", CRoot::Instance(), kBackChannelPriority, channel.manager,
                         channel.index, 0);
    rpc->EnableSet(1);
    utility = new CDebugUtility("DebugUtil", CRoot::Instance());
  }
  ~HostFiles() {
    delete utility;
    delete rpc;
  }
  CRPCClient* rpc;
  CDebugUtility* utility;
};

/// Host memory for a file's bytes.
struct SharedBlock {
  // The member `address` is declared first and so is set before `bytes`, whose initialiser
  // resolves it to a pointer that the processor can use. Inside the initialisers `bytes` is the
  // size parameter. Freeing takes the shared-memory address, not the pointer.
  explicit SharedBlock(size_t bytes)
      : address(CSharedMemory::instance->Malloc(bytes, 0)),
        bytes(vrn::ResolveHostMemory(address, bytes)->data()) {}
  ~SharedBlock() { CSharedMemory::instance->Free(address); }
  hal::Address address;
  std::byte* bytes;
};

// Two return conventions meet here. getFileSize, loadDataFile and saveDataFile give 1 for success
// and 0 for failure; saveDebugFile, fileWrite, fileRead and fileInfo give 0 for success and -1 for
// failure, which the checks shift to 0 by adding 1. The two checks without an instance must stay
// ahead of HostFiles, which creates one.
void DebugFiles() {
  Check("without an instance the level is 10", CDebugUtility::InstanceDbgLevel(), 10);
  Check("without an instance nothing is saved", CDebugUtility::saveDebugFile("x", 1, "a") + 1, 0);
  HostFiles files;
  CDebugUtility& utility = *files.utility;
  unsigned long size = 99;
  // The length passed with a name leaves out the terminating zero, hence the `- 1`; the literal 8
  // for "none.bin" counts its characters in the same way.
  Check("the host knows the file", utility.getFileSize(kHostFile, sizeof(kHostFile) - 1, size), 1);
  Check("its size", size, kHostFileBytes);
  Check("a missing file", utility.getFileSize("none.bin", 8, size), 0);
  Check("has size 0", size, 0);
  SharedBlock block(64);
  Check("a load", utility.loadDataFile(kHostFile, 64, block.bytes, kHostFileBytes), 1);
  uint32_t first = 0;
  std::memcpy(&first, block.bytes, 4);
  // The file starts with the bytes 0, 1, 2 and 3, which a little-endian processor reads as
  // 0x0302'0100.
  Check("the file's first word", first, 0x0302'0100);
  Check("a failed load", utility.loadDataFile("none.bin", 64, block.bytes, 8), 0);
  Check("a save", utility.saveDataFile("saved.bin", 64, block.bytes, 8), 1);
  Check("a debug save", CDebugUtility::saveDebugFile(block.bytes, 4, "ref/%s", kHostFile), 0);
  Check("a write of nothing", utility.fileWrite(block.bytes, 0, "empty_%d.bin", 1) + 1, 0);
  Check("a read into nothing", utility.fileRead(nullptr, 4, "r.bin") + 1, 0);
  static char longName[201];
  // The array is static and thus zeroed, so after 200 letters the last of its 201 bytes still ends
  // the string. The write has to succeed in spite of the length, with the name shortened.
  std::memset(longName, 'n', 200);
  Check("a long name is cut", utility.fileWrite(block.bytes, 2, "%s", longName), 0);
  Check("a formatted read", utility.fileRead(block.bytes, 4, "%s", kHostFile), 0);
  Check("a read of a missing file", utility.fileRead(block.bytes, 4, "none_%d.bin", 2) + 1, 0);
  // Starts at 7 so that the 0 checked below proves that the failing query still writes its answer.
  unsigned long info = 7;
  Check("an information query with the whole name buffer",
        utility.fileInfo(info, "%s", kHostFile) + 1, 0);
  Check("answers size 0", info, 0);
  CLogger::Print("debug files done\n");
}

// The caller owns the agent and deletes it; each job makes a new one, so its command pool starts
// full and its request count at its first value.
CIspEngineAgentQ8* NewAgent() {
  return new CIspEngineAgentQ8("FlowUserAgent", CRoot::Instance(), kAgentPriority, kAgentPool,
                               kAgentChannels);
}

// The agent is deleted by hand before the end of the scope, so the back channel and the debug
// utility are still there while it replays and while it is taken down.
void Replay() {
  HostFiles files;
  CIspEngineAgentQ8* agent = NewAgent();
  Check("the replay's property write", agent->PropertyWrite(0, 0x5203, 1), 0);
  Check("the replay gives back its command records", agent->CommandRecordsFree(), kAgentPool);
  delete agent;
  CLogger::Print("replay done\n");
}

void AgentCommands() {
  CIspEngineAgentQ8* agent = NewAgent();
  CIspEngineAgentQ8& a = *agent;
  const q6isp::wire::sBTRect crop{};
  // Each recorded command gives its record back once its handler has run.
  Check("output size", a.OutputSizeSet(0, 640, 480, 0, 1), 0);
  Check("scaler crop", a.ScalerCropSet(1, &crop, 0), 0);
  Check("chroma offset", a.ChromaSampleOffsetSet(2, 1, 1, 0), 0);
  Check("zoom crop", a.Zoom1xCropSet(3, &crop, 1), 0);
  Check("vision parameters", a.VisAlgParamSet(4, 1, 2, 3, 0.5f), 0);
  Check("sharpness", a.ScalerSharpnessKnobSet(5, 7), 0);
  Check("a bank mode is ignored", a.RegisterBankOpModeSet(0, 1), 0);
  // Twice as many commands as the pool has records: 192 against 96. Records that were not given
  // back would run out halfway through.
  for (int i = 0; i < 2 * kAgentPool; ++i) (void)a.OutputSizeSet(0, 64, 32, 0, 0);
  CIspEngineAgent::sChannelHeader mode{.channel = 0, .acknowledge = 1, .reserved = 0};
  Check("a mode set is acknowledged by its handler", a.Call(kAgentCmdModeSet, mode), 0);
  // One acknowledged reset more than the pool holds, 97 against 96, so the acknowledged path too
  // has to reuse records. The free count that follows covers both loops.
  for (int i = 0; i < kAgentPool + 1; ++i) {
    CIspEngineAgent::sChannelHeader reset{.channel = 0, .acknowledge = 1, .reserved = 0};
    (void)a.Call(kAgentCmdReset, reset);
  }
  Check("every command record is back", a.CommandRecordsFree(), kAgentPool);
  // The 9 here and the 5 in `count` below are marks. Both queries must overwrite them with 0, so a
  // query that returned 0 without touching its output would fail.
  uint8_t knob = 9;
  Check("the sharpness query is ignored", a.ScalerSharpnessKnobGet(0, &knob), 0);
  Check("and answers nothing", knob, 0);
  // 20 is the first code past the accepted range; the refusal is -1, shifted to 0 for the check.
  Check("a code above 19 is refused", a.CmdProcessorCommon(20, 0, 0, nullptr) + 1, 0);
  uint32_t count = 5;
  Check("the strip frame count query", a.StripProcessingFrameCntGet(&count), 0);
  Check("is 0 before any fourth buffer", count, 0);
  (void)a.PropertyWrite(0, 0x5202, 0);
  (void)a.PropertyWrite(0, 0x5202, 1);
  (void)a.PropertyWrite(0, 0x5201, 1);
  (void)a.PropertyWrite(0, 0x5201, 0);
  (void)a.PropertyWrite(0, 0x1234, 1);
  // The results of the property writes above are dropped. What is checked is that none of them,
  // known or unknown, still holds a command record.
  Check("an unknown property is ignored", a.CommandRecordsFree(), kAgentPool);
  delete agent;
  CLogger::Print("agent commands done\n");
}

/// A vision buffer set on input 1 of channel 3 reaches only the vision agent's channel 3, which
/// hands its lists on through the user agent's downstream pipe of that channel: the time that the
/// user agent stamps into the first buffer's metadata leaves the set's buffers as they were named.
void AgentRouting() {
  // Binds an output pipe for every channel and one input, starts the agent and then the channel,
  // posts one set, and looks at all the outputs. Input and outputs are bound before the start, so
  // the agent has its whole routing when the first message arrives.
  CIspEngineAgentQ8* agent = NewAgent();
  auto* in = new CPipe("RoutingIn", nullptr, 4);
  CPipe* out[kAgentChannels];
  for (size_t channel = 0; channel < kAgentChannels; ++channel) {
    out[channel] = new CPipe("RoutingOut", nullptr, 8);
    out[channel]->AttachFilter(CPipe::AnonymousConsumer());
    (void)agent->BindOutput(channel, 0, 0, out[channel]);
  }
  constexpr size_t kChannel = 3;
  (void)agent->BindInput(kChannel, 1, 0, in);
  (void)agent->Start();
  (void)agent->ChannelStart(kChannel);
  const vrn::PlaneFormat record[] = {{.size = 1024, .alignment = 64, .stride = 0}};
  // Four buffers are exactly what the job takes: one that carries the set and the three that it
  // names. None is left, so one more Get with kForever would wait until a buffer came back.
  auto* records = new CBufferPoolStatic("RoutingRecords", nullptr, 4, record);
  CBuffer* first = records->Get(os::kForever);
  CIspEngineAgentVisionQ8::sVisionBuffers set{};
  set.list = records->Get(os::kForever);
  set.runList = records->Get(os::kForever);
  set.third = records->Get(os::kForever);
  const uint32_t noEntries = 0;
  // Both lists get a first word of 0, meaning no entries, and a payload of just that word. The
  // third buffer has an empty payload.
  for (CBuffer* list : {set.list, set.runList}) {
    std::memcpy(list->DataGet(0).data(), &noEntries, sizeof noEntries);
    list->PayloadSet(0, sizeof noEntries);
  }
  set.third->PayloadSet(0, 0);
  // The set holds buffer pointers and is copied by value. The comparison further down uses the
  // local copy, so it does not depend on what becomes of this buffer after the post.
  std::memcpy(first->DataGet(0).data(), &set, sizeof set);
  first->PayloadSet(0, sizeof set);
  CBuffer* const message[] = {first};
  (void)in->Post(vrnMsg::Buffers(0, message), os::kForever);
  first->Release();

  // The message crosses other tasks, so the wait allows up to two seconds; a Pend that returns 0
  // has a message. On a timeout the size test below keeps the job from indexing an empty list.
  vrnMsg handed{};
  Check("channel 3's downstream pipe gets the hand-on",
        out[kChannel]->Pend(&handed, os::Milliseconds(2000)), 0);
  const std::span<CBuffer* const> buffers = handed.References();
  Check("with the set's three list buffers",
        buffers.size() >= 3 && buffers[0] == set.list && buffers[1] == set.runList &&
            buffers[2] == set.third,
        1);
  // The references that the job took on the three lists travel with the set and come back in this
  // message. Releasing them here is the only release the job does for them, and the pool is
  // deleted at the end.
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
  }
  unsigned elsewhere = 0;
  // Runs after channel 3 has had its message and polls each other pipe without waiting, so it
  // counts what has arrived by then.
  for (size_t channel = 0; channel < kAgentChannels; ++channel) {
    vrnMsg other{};
    if (channel != kChannel && out[channel]->Pend(&other, os::Milliseconds(0)) == 0) ++elsewhere;
  }
  Check("no other channel gets anything", elsewhere, 0);
  Check("the set is counted", agent->RequestCountGet(), 1);
  (void)agent->ChannelStop(kChannel, os::kForever);
  (void)agent->Stop();
  // The agent goes first, stopped and then deleted, since it is bound to the pipes and may hold
  // buffers of the pool.
  delete agent;
  delete in;
  for (CPipe* pipe : out) delete pipe;
  delete records;
  CLogger::Print("agent routing done\n");
}

/// A picture in the heap, which devices see.
struct HeapPicture {
  // The 64 spare bytes pay for the rounding in Buffer, which moves the start up by at most 63.
  HeapPicture(uint32_t stride, uint32_t height)
      : bytes(static_cast<std::byte*>(_vrnCalloc(1, size_t{stride} * height + 64))) {}
  ~HeapPicture() { _vrnFree(bytes); }
  /// A buffer record at `skew` bytes past the picture's first 64-byte block.
  q6isp::wire::sCIspBuffer Buffer(uint32_t width, uint32_t height, uint32_t stride, uint16_t format,
                                  uint16_t slot, uint32_t skew = 0) const {
    // Rounds up to the next multiple of 64: an address ending in 0x10 becomes one ending in 0x40,
    // and one already on a block stays. The skew is added afterwards, so it is the exact offset
    // into a block that the DMA checks rely on.
    const uint64_t aligned = (hal::AddressOf(bytes).value() + 63) & ~uint64_t{63};
    return {.address = aligned + skew,
            .reserved = 1,
            .width = width,
            .height = height,
            .stride = stride,
            .pixelFormat = format,
            .slotIndex = slot,
            .tail = 0};
  }
  std::byte* bytes;
};

/// A 64 x 32 resize and key-point pass with its own run-time resource.
struct KeyPass {
  // The resource is acquired with the pass's completion handler before the operation exists. The
  // destructor releases the resource and deletes the operation first; the PIO memory is a member
  // and is freed only after the destructor's body.
  KeyPass() {
    (void)resource.Acquire(CIspOperationResKeyQ8::ISRKeyProcDone);
    CIspOperationResKeyQ8::Config config{};
    config.width = 64;
    config.height = 32;
    operation =
        new CIspOperationResKeyQ8("KeyOp", CRoot::Instance(), &config, pio.memory, pio.bytes);
  }
  ~KeyPass() {
    (void)resource.Release();
    delete operation;
  }
  /// The run's result with `input` as its one buffer.
  int Run(q6isp::wire::sCIspBuffer input) {
    // The record is the function's own copy and lives until Operate returns, so a temporary from
    // HeapPicture::Buffer can be passed in.
    q6isp::wire::sCIspBuffer* buffers[] = {&input};
    return operation->Operate(resource, buffers, 1);
  }
  CIspOperationResKeyQ8::RunTimeResource resource;
  PioMemory pio{CIspOperationResKeyQ8::sharedMemorySize()};
  CIspOperationResKeyQ8* operation = nullptr;
};

/// With every shared request index taken, a resource gets no request shadow and refuses its runs.
void RefusedWithoutARequest() {
  // Empties the pool, runs a pass and puts the indices back. The Get that ends the loop returns
  // null and is not counted, so exactly the indices taken are returned. The inner block ends the
  // pass, and with it its resource, while the pool is still empty.
  CPoolSecured& pool = *CIspEngineClientQ8::pReqIndexPool;
  void* cells[64];
  unsigned taken = 0;
  while (taken < std::size(cells) && (cells[taken] = pool.Get()) != nullptr) ++taken;
  Check("the shared request indices", taken, 23);
  {
    KeyPass pass;
    Check("a resource without a request shadow", pass.resource.requestShadow == nullptr, 1);
    const HeapPicture picture(128, 32);
    Check("its run is refused", pass.Run(picture.Buffer(64, 32, 128, 4, 0)) != 0, 1);
  }
  for (unsigned i = 0; i < taken; ++i) (void)pool.Return(cells[i]);
}

/// A buffer that the pass's DMA refuses refuses the run.
void RefusedBuffers() {
  // Each buffer differs from a 64 x 32 picture of two-byte pixels with stride 128, format 4 and
  // slot 0 in one respect only: the format, a start one byte into a pixel, or the slot. That one
  // value is then the reason for the refusal.
  KeyPass pass;
  const HeapPicture picture(128, 32);
  Check("a format the DMA refuses", pass.Run(picture.Buffer(64, 32, 128, 0, 0)) != 0, 1);
  Check("a start that is not a whole pixel", pass.Run(picture.Buffer(64, 32, 128, 4, 0, 1)) != 0,
        1);
  Check("a slot the pass does not have", pass.Run(picture.Buffer(64, 32, 128, 4, 7)) != 0, 1);
}

/// DMA 252 of the cross-correlation takes its buffer as one line; a start 6 bytes into a 64-byte
/// block is pixel 3 of two-byte pixels; format 0 maps to code 20, which the DMA refuses.
void CrossCorrelationDmas() {
  CIspOperationNccQ8::RunTimeResource resource;
  (void)resource.Acquire(CIspOperationNccQ8::ISRNccProcDone);
  PioMemory pio(CIspOperationNccQ8::sharedMemorySize());
  auto* operation =
      new CIspOperationNccQ8("NccOp", CRoot::Instance(), nullptr, pio.memory, pio.bytes);
  const HeapPicture picture(256, 8);
  // Clears the slots before filling 0 and 2, so nothing stays from an earlier call and slot 1 is
  // empty each time. The four slot pointers are passed whole, the empty ones included.
  const auto configure = [&](uint16_t format) {
    resource.ClearSlots();
    resource.FillSlot(0, picture.Buffer(100, 3, 256, format, 0, 6));
    resource.FillSlot(2, picture.Buffer(100, 3, 256, format, 2, 6));
    return operation->configDMA(resource.dmaManager, resource.SlotPointers(4), 4);
  };
  Check("two buffers of format 4", configure(4), 0);
  CISPLogicalDMAManagerQ8& manager = *resource.dmaManager;
  const CISPLogicalDMAQ8& line = *manager.ExistingDma(252);
  // 100 x 3 pixels become one line of 300, and 300 rounded up to a multiple of 64 is the stride of
  // 320. DMA 250, fed with the same geometry, keeps 100, 3 and 256.
  Check("DMA 252: 100 x 3 as one line", uint64_t{line.width} << 16 | line.height, 300 << 16 | 1);
  Check("its stride, the line rounded up to 64", line.stride, 320);
  Check("its line-length word, the width", line.length, 300);
  Check("its start pixel and format code", line.offsetX << 8 | line.pixelFormat, 3 << 8 | 4);
  const CISPLogicalDMAQ8& plain = *manager.ExistingDma(250);
  Check("DMA 250 keeps the geometry",
        uint64_t{plain.width} << 32 | plain.height << 16 | plain.stride,
        100ull << 32 | 3 << 16 | 256);
  // The address is moved back to the start of its 64-byte block, so its low six bits are 0, and
  // the 6 bytes reappear as 3 pixels in offsetX.
  Check("and starts at pixel 3 of the block", plain.offsetX << 8 | (plain.address & 63), 3 << 8);
  Check("both are on", plain.enable << 1 | line.enable, 3);
  // A DMA that was never set up may not exist in the manager at all, so null counts as off.
  const CISPLogicalDMAQ8* none = manager.ExistingDma(251);
  Check("DMA 251 without a buffer is off", none == nullptr || none->enable == 0, 1);
  Check("format 0 is refused", configure(0) != 0, 1);
  // `line` refers to the manager's own DMA, so it shows the state after the refused call. It was
  // on before, which makes this a real change.
  Check("and leaves the DMA off", line.enable, 0);
  delete operation;
  (void)resource.Release();
}

/// The vision pipes' input DMA: its format's low six bits map (formats 0 and 1 as they are), bit
/// 6 clears the format flag word, and low bits 2 and 3 are refused.
void VisionPipeDmas() {
  static CIspOperationVisPipeQ8::Config config;
  CIspOperationVisPipeQ8::configReset(config);
  PioMemory pio(6016);
  auto* operation =
      new CIspOperationVisPipeQ8("VisOp", CRoot::Instance(), &config, pio.memory, pio.bytes);
  CIspOperationVisPipeQ8::RunTimeResource resource;
  (void)resource.Acquire();
  const HeapPicture picture(256, 8);
  struct Case {
    uint16_t format;
    uint32_t code, bytes, flag;  ///< Bytes 0: refused.
  };
  // The accepted formats come first, so DMA 235 exists and is on when the first refused one has to
  // turn it off. For 0x47 bit 6 clears the flag and the low six bits, 7, give code 1 with two
  // bytes. 0x40 is refused although 0 is accepted.
  constexpr Case kCases[] = {{1, 4, 2, 1},    {0, 0, 1, 1},   {4, 4, 2, 1}, {5, 3, 2, 1},
                             {0x47, 1, 2, 0}, {9, 0, 1, 1},   {2, 0, 0, 0}, {3, 0, 0, 0},
                             {0x42, 0, 0, 0}, {0x40, 0, 0, 0}};
  for (const Case& c : kCases) {
    resource.ClearSlots();
    resource.FillSlot(0, picture.Buffer(32, 4, 256, c.format, 0, 6));
    const int refused = operation->configDMA(resource.dmaManager, resource.SlotPointers(7), 7);
    const CISPLogicalDMAQ8& input = *resource.dmaManager->ExistingDma(235);
    char what[48];
    (void)snprintf(what, sizeof(what), "vision input of format 0x%x", c.format);
    if (c.bytes == 0) {
      // Refused is bit 1 and the enable word bit 0, so 2 means refused and switched off.
      Check(what, uint64_t(refused != 0) << 1 | input.enable, 2);
    } else {
      // The picture starts 6 bytes into a block, which is pixel 3 with two-byte pixels and pixel 6
      // with one-byte ones. Format 1 therefore expects 0x40311 and format 0 expects 0x611.
      Check(what, input.pixelFormat << 16 | input.offsetX << 8 | input.packType << 4 | input.enable,
            c.code << 16 | (6 / c.bytes) << 8 | c.flag << 4 | 1);
    }
  }
  (void)resource.Release();
  delete operation;
}

/// Whether `run` is refused while bank 1 has no hardware shadow to read a result record from.
template <typename Run>
bool RefusedWithoutBank1(Run run) {
  // The bank table is shared, so bank 1 must have no other user while `run` is active. The pointer
  // is put back whatever the result, because the runs that follow need it.
  CIspHWRegConfig* const bank1 = CIspHWRegConfig::pHWBank[1];
  CIspHWRegConfig::pHWBank[1] = nullptr;
  const bool refused = run() != 0;
  CIspHWRegConfig::pHWBank[1] = bank1;
  return refused;
}

/// The first run's done comes after the wait gave up; the next run waits for its own.
void VisionPipeRuns() {
  // Three runs of one operation on one resource: one refused before its statistics could be lost,
  // one that times out, and one that completes. The order matters, since the last check is about
  // what the timed-out run leaves behind.
  static CIspOperationVisPipeQ8::Config config;
  CIspOperationVisPipeQ8::configReset(config);
  config.inputWidth = 64;
  config.inputHeight = 32;
  config.pipe[1].outputWidth = 32;
  config.pipe[1].outputHeight = 16;
  config.pipe[1].mmsWord0 = 1;  // A second output receives the statistics.
  PioMemory pio(6016);
  auto* operation =
      new CIspOperationVisPipeQ8("VisOp", CRoot::Instance(), &config, pio.memory, pio.bytes);
  CIspOperationVisPipeQ8::RunTimeResource resource;
  (void)resource.Acquire();
  Check("the resource's PDP driver", resource.pdp != nullptr, 1);
  HeapPicture in(128, 32), out(64, 16);
  static CIspOperationVisPipeQ8::sResult result;
  const q6isp::wire::sCIspBuffer input = in.Buffer(64, 32, 128, 1, 0);
  q6isp::wire::sCIspBuffer output = out.Buffer(32, 16, 64, 4, 0);
  // Only the address and the reserved word are filled in; the record goes second in the outputs,
  // where mmsWord0 makes the pipe expect it.
  q6isp::wire::sCIspBuffer statistics{.address = hal::AddressOf(&result).value(), .reserved = 1};
  const q6isp::wire::sCIspBuffer* inputs[] = {&input};
  q6isp::wire::sCIspBuffer* outputs[] = {&output, &statistics};
  Check("a run whose statistics no bank shadow could give is refused",
        RefusedWithoutBank1([&] { return operation->Operate(resource, inputs, outputs, 1, 2); }),
        1);
  Check("a run whose done comes late", operation->Operate(resource, inputs, outputs, 1, 2),
        RC_TIMEOUT);
  // Lets the first run's done arrive while no run is waiting. If it were left pending, it could
  // end the next wait at once and give out the first run's statistics.
  os::Sleep(kLateDoneMs);
  Check("the next run", operation->Operate(resource, inputs, outputs, 1, 2), 0);
  Check("reads the statistics of its own done", result.sum, 17u << 24 | 2u << 16);
  (void)resource.Release();
  delete operation;
}

/// The same for the computer-vision pipe, whose statistics go to its fourth buffer.
void ComputerVisionPipeRuns() {
  CIspOperationCvPipeQ8::Config config{};
  config.inputWidth = 64;
  config.inputHeight = 32;
  config.extraInput = 1;
  PioMemory pio(576);
  auto* operation =
      new CIspOperationCvPipeQ8("CvOp", CRoot::Instance(), &config, pio.memory, pio.bytes);
  CIspOperationCvPipeQ8::RunTimeResource resource;
  (void)resource.Acquire();
  const HeapPicture in(128, 32);
  static CIspOperationCvPipeQ8::sResult result;
  // Operate takes the whole array, so the order is fixed: three pictures in slots 0 to 2, then the
  // statistics record.
  q6isp::wire::sCIspBuffer buffers[4] = {
      in.Buffer(64, 32, 128, 4, 0),
      in.Buffer(64, 32, 128, 4, 1),
      in.Buffer(64, 32, 128, 4, 2),
      {.address = hal::AddressOf(&result).value(), .reserved = 1}};
  Check("a pipe run whose statistics no bank shadow could give is refused",
        RefusedWithoutBank1([&] { return operation->Operate(resource, buffers); }), 1);
  Check("a pipe run whose done comes late", operation->Operate(resource, buffers), RC_TIMEOUT);
  os::Sleep(kLateDoneMs);
  Check("the next pipe run", operation->Operate(resource, buffers), 0);
  Check("reads the pipe statistics of its own done", result.sums[0], 14u << 24 | 2u << 16);
  // The completion time is kept in the resource, so it can be read after the run, but only before
  // the resource is released.
  Check("its done time", resource.interruptTime != 0, 1);
  (void)resource.Release();
  delete operation;
}

// The first check expects all 23 request indices to be free, so no resource may be held when it
// starts. The functions after it release what they acquire before they return.
void Runs() {
  RefusedWithoutARequest();
  RefusedBuffers();
  CrossCorrelationDmas();
  VisionPipeDmas();
  VisionPipeRuns();
  ComputerVisionPipeRuns();
}

}  // namespace

// True means that the number belongs to one of these jobs and that the job has run to its end, not
// that its checks passed. False leaves the number to the caller, with nothing done.
bool RunOfflineJob(uint32_t job) {
  switch (static_cast<Job>(job)) {
    case Job::kPackets:
      Packets();
      return true;
    case Job::kDebugFiles:
      DebugFiles();
      return true;
    case Job::kReplay:
      Replay();
      return true;
    case Job::kAgentCommands:
      AgentCommands();
      return true;
    case Job::kRuns:
      Runs();
      return true;
    case Job::kAgentRouting:
      AgentRouting();
      return true;
    case Job::kClassicPackets:
      ClassicPackets();
      return true;
    default:
      return false;
  }
}
