// The engine agent's setters: each posts one command to the agent's own task and waits for it.
#include "q6isp/IspEngine/agent/CIspEngineAgent.h"

#include <cstring>

#include "vrn/link/CSharedMemory.h"

namespace {

constexpr char kLogSource[] = "q6isp/IspEngine/agent/CIspEngineAgent";

using q6isp::wire::sBTRect;

// The channel-bound setters below all build their header here, so acknowledge is 1 in each of
// them.
constexpr CIspEngineAgent::sChannelHeader Channel(unsigned long channel) {
  return {.channel = channel, .acknowledge = 1, .reserved = 0};
}

// The arguments of the other setters, each as long as its command (less the kind word).
struct sOutputSizeArgs {
  CIspEngineAgent::sChannelHeader header;
  uint16_t width, height, third;
  uint16_t reserved;
  uint32_t output;
  uint32_t reserved2;
};
// The header takes 16 bytes and the fields 16 more, which makes 0x20. The 64-bit channel aligns
// the record to 8 bytes, so the reserved fields here and in the records below fill what would
// otherwise be padding, and the setters send zeros there.
static_assert(sizeof(sOutputSizeArgs) == 0x24 - 4);
struct sWordArgs {
  CIspEngineAgent::sChannelHeader header;
  uint32_t word;
  uint32_t reserved;
};
static_assert(sizeof(sWordArgs) == 0x1C - 4);
struct sCropArgs {
  CIspEngineAgent::sChannelHeader header;
  sBTRect crop;
  uint32_t output;  ///< Or the flag.
  uint32_t reserved;
};
// The rectangle is held by value and has to be 16 bytes long for this to hold: 16 for the header,
// 16 for the crop and 8 for the two words.
static_assert(sizeof(sCropArgs) == 0x2C - 4);
struct sChromaArgs {
  CIspEngineAgent::sChannelHeader header;
  uint8_t x, y;
  uint16_t reserved;
  uint32_t output;
};
static_assert(sizeof(sChromaArgs) == 0x1C - 4);
struct sVisAlgArgs {
  CIspEngineAgent::sChannelHeader header;
  int32_t a, b, c;
  float value;
};
static_assert(sizeof(sVisAlgArgs) == 0x24 - 4);
struct sKnobArgs {
  CIspEngineAgent::sChannelHeader header;
  uint8_t knob;
  uint8_t reserved[7];
};
static_assert(sizeof(sKnobArgs) == 0x1C - 4);

}  // namespace

CIspEngineAgent::CIspEngineAgent(const char* name, CObject* parent, int priority, size_t channels,
                                 size_t inputs, size_t outputs, int poolCount, size_t recordBytes)
    : CMultiFilter(name, parent, priority, Layout{channels, channels, inputs, outputs, 1, 1, 0}),
      requestPool_(poolCount, recordBytes, 8) {
  // Without a shared memory instance the block is not allocated and shared_ keeps its default
  // value.
  if (CSharedMemory::instance != nullptr)
    shared_ = CSharedMemory::instance->Malloc(kSharedBlockBytes, kSharedBlockTag);
}

CIspEngineAgent::~CIspEngineAgent() {
  if (CSharedMemory::instance != nullptr) CSharedMemory::instance->Free(shared_);
}

// The record goes to Call by reference and the wait has no time limit, so a setter can keep it on
// its own stack and a getter can read the answer from it afterwards. The length counts the 4-byte
// command code too and serves only as a check: sWordArgs has 24 bytes, so its setters pass 0x1C.
template <typename T>
int CIspEngineAgent::Post(int code, T& record, size_t length) {
  static_assert(vrn::Payload<T, vrn::kCommandArgumentsSize>);
  VRN_ASSERT(length == sizeof(int32_t) + sizeof(T));
  return Call(code, record, os::kForever);
}

int CIspEngineAgent::OutputSizeSet(unsigned long channel, uint16_t width, uint16_t height,
                                   uint16_t third, eBackEndOutput output) {
  sOutputSizeArgs args{Channel(channel), width, height, third, 0, output, 0};
  return Post(kAgentCmdOutputSizeSet, args, 0x24);
}

int CIspEngineAgent::RegisterBankOpModeSet(unsigned long channel, eBankOpMode mode) {
  sWordArgs args{Channel(channel), mode, 0};
  return Post(kAgentCmdRegisterBankOpModeSet, args, 0x1C);
}

// The rectangle is read before the command is posted, so crop must not be null. The record holds a
// copy of it.
int CIspEngineAgent::ScalerCropSet(unsigned long channel, const sBTRect* crop,
                                   eBackEndOutput output) {
  sCropArgs args{Channel(channel), *crop, output, 0};
  return Post(kAgentCmdScalerCropSet, args, 0x2C);
}

int CIspEngineAgent::ChromaSampleOffsetSet(unsigned long channel, uint8_t x, uint8_t y,
                                           eBackEndOutput output) {
  sChromaArgs args{Channel(channel), x, y, 0, output};
  return Post(kAgentCmdChromaSampleOffsetSet, args, 0x1C);
}

// Uses the crop record of ScalerCropSet, with the flag widened into the word that carries the
// output there; the command code tells the two apart.
int CIspEngineAgent::Zoom1xCropSet(unsigned long channel, const sBTRect* crop, uint8_t flag) {
  sCropArgs args{Channel(channel), *crop, flag, 0};
  return Post(kAgentCmdZoom1xCropSet, args, 0x2C);
}

int CIspEngineAgent::VisAlgParamSet(unsigned long channel, int a, int b, int c, float value) {
  sVisAlgArgs args{Channel(channel), a, b, c, value};
  return Post(kAgentCmdVisAlgParamSet, args, 0x24);
}

int CIspEngineAgent::ScalerSharpnessKnobSet(unsigned long channel, uint8_t knob) {
  sKnobArgs args{Channel(channel), knob, {}};
  return Post(kAgentCmdScalerSharpnessKnobSet, args, 0x1C);
}

// The record goes out with knob 0 and the answer is read from the same field. The value is stored
// whatever the result says, so a caller should check the result before using it. A null knob still
// posts the command.
int CIspEngineAgent::ScalerSharpnessKnobGet(unsigned long channel, uint8_t* knob) {
  sKnobArgs args{Channel(channel), 0, {}};
  const int result = Post(kAgentCmdScalerSharpnessKnobGet, args, 0x1C);
  if (knob != nullptr) *knob = args.knob;
  return result;
}

// This command is not bound to a channel: its record has no channel header, just the request word
// and the count, which with the code make 12 bytes.
int CIspEngineAgent::StripProcessingFrameCntGet(uint32_t* count) {
  sFrameCountArgs args{.request = 1, .count = 0};
  const int result = Post(kAgentCmdStripProcessingFrameCntGet, args, 0x0C);
  if (count != nullptr) *count = args.count;
  return result;
}

// Only the pointer travels, not the configuration, so the structure must stay valid until this
// call returns. A null pointer is passed on to the handler as it is.
int CIspEngineAgent::StripProcessingCompressConfigSet(
    q6isp::wire::sCIspCmdChGeneralProcessCompressConfig* config) {
  sCompressConfigArgs args{config};
  return Post(kAgentCmdStripProcessingCompressConfigSet, args, 0x0C);
}

// Not virtual, unlike the setters above, so it takes no slot in the order that other subsystems
// call by.
int CIspEngineAgent::PropertyWrite(unsigned long channel, uint32_t id, uint32_t value) {
  sPropertyWriteArgs args{Channel(channel), id, value};
  return Post(kAgentCmdPropertyWrite, args, 0x1C);
}
