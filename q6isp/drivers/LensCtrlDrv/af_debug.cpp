// The focus movement's debug-agent operations: its description and help, and the settings of the
// two direction blocks that `SpecialFn` sets and shows.
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlAfDrv.h"

namespace {
/// `SpecialFn` parameters of selector 0.
enum Parameter : uint64_t {
  // From 300 to 311 the settings come in pairs: the even number addresses the infinity block and
  // the odd one after it the macro block.
  kInfinityVcm = 300,
  kMacroVcm = 301,
  kInfinitySlr = 302,
  kMacroSlr = 303,
  kInfinityStepControl = 304,
  kMacroStepControl = 305,
  kInfinityMaxStep = 306,
  kMacroMaxStep = 307,
  kInfinityRate = 308,
  kMacroRate = 309,
  kInfinityBuffer = 310,
  kMacroBuffer = 311,
  kMultiStepDebug = 511,
  kExtraFrameDelay = 512,
  kLimitBelow = 256,  ///< Below: the infinity block's limit, step size and both delays.
};

// Adjacent literals with no comma between them form one entry, so a wrapped description still
// prints as one. Nothing ties these numbers to `Parameter` or to the switch in `SpecialFn`, so a
// number changed there has to be changed here by hand.
constexpr const char* kHelpLines[] = {
    "    [0] [0] [0] [0]: Print help\n",
    "    [0] [511] [en] [-]: Enable/disable multi step debug\n",
    "    [0] [300] [stepsize] [stepdelay]: Set soft landing step size and delay for vcm moving to "
    "infinity\n",
    "    [0] [301] [stepsize] [stepdelay]: Set soft landing step size and delay for vcm moving to "
    "macro\n",
    "    [0] [302] [stepsize] [stepdelay]: Set soft landing step size and delay for slr moving to "
    "infinity\n",
    "    [0] [303] [stepsize] [stepdelay]: Set soft landing step size and delay for slr moving to "
    "macro\n",
    "    [0] [304] [stepControl] [-]: Set infinity stepControl\n",
    "    [0] [305] [stepControl] [-]: Set macro stepControl\n",
    "    [0] [306] [maxStep] [-]: Set infinity maxStep\n",
    "    [0] [307] [maxStep] [-]: Set macro maxStep\n",
    "    [0] [308] [rate]    [-]: Set infinity rate\n",
    "    [0] [309] [rate]    [-]: Set macro rate\n",
    "    [0] [310] [buffer]  [-]: Set infinity buffer\n",
    "    [0] [311] [buffer]  [-]: Set macro buffer\n",
    "    [0] [512] [en] [-]: Enable/disable extra frame delay for exposure/af window size\n",
    "                         combinations that do not finish by end of a frame\n",
    "    [0] [limit] [stepsize] [delay/stepdelay]: Set soft landing limit, step size, delay, step "
    "delay\n",
    "                                               Note: limit needs to be less than 255, delay "
    "and stepdelay are bit encoded\n",
    "                                                      delay=arg4[63:32] "
    "stepdelay=arg4[31:0]\n",
    "    [1] [-] [-] [-]: Print soft landing limit, size, step size, step delay\n",
};
}  // namespace

void CLensCtrlAfDrv::PrintHelp() const {
  InfoPrint("%s: %s Help [param] [arg1] [arg2] [arg3]\n", NameGet(), "SpecialFn");
  // Each line is passed as an argument to "%s" rather than as the format, so a percent sign added
  // to the help text would be printed and not interpreted.
  for (const char* line : kHelpLines) InfoPrint("%s", line);
}

// The result is the base class's alone; the help lines are not counted in it.
int CLensCtrlAfDrv::Info() const {
  int printed = CObject::Info();
  PrintHelp();
  return printed;
}

// Selector 1 shows settings, selector 0 changes one, and any other is refused with 1. A parameter
// that selector 0 does not know prints the help but still returns 0, so the result alone does not
// tell a caller that a setting was stored.
uint64_t CLensCtrlAfDrv::SpecialFn(uint64_t selector, uint64_t parameter, uint64_t value1,
                                   uint64_t value2) {
  // Both references are bound before the selector is looked at, so `moveCtrl` has to exist for
  // every call, even one that only prints. Writes through them change the live settings directly,
  // with no separate step to apply them.
  sLCSoftLandingDirection& infinity = moveCtrl->infinitySettings;
  sLCSoftLandingDirection& macro = moveCtrl->macroSettings;
  // Shows the four fields that the limit form at the end writes; the macro block, the slr fields
  // and the step control settings are not printed.
  if (selector == 1) {
    InfoPrint("%s: %s: Multi Step control\n", NameGet(), "SpecialFn");
    InfoPrint("%s: infinitySettings vcmSoftLandingStepSize  %u\n", NameGet(),
              static_cast<unsigned>(infinity.vcmSoftLandingStepSize));
    InfoPrint("%s: infinitySettings vcmSoftLandingLimit     %u\n", NameGet(),
              static_cast<unsigned>(infinity.vcmSoftLandingLimit));
    InfoPrint("%s: infinitySettings vcmSoftLandingDelay     %u\n", NameGet(),
              static_cast<unsigned>(infinity.vcmSoftLandingDelay));
    InfoPrint("%s: infinitySettings vcmSoftLandingStepDelay %u\n", NameGet(),
              static_cast<unsigned>(infinity.vcmSoftLandingStepDelay));
    return 0;
  }
  if (selector != 0) {
    InfoPrint("%s: %s: Unsupported args %#lx %#lx %#lx %#lx\n", NameGet(), "SpecialFn",
              static_cast<unsigned long>(selector), static_cast<unsigned long>(parameter),
              static_cast<unsigned long>(value1), static_cast<unsigned long>(value2));
    PrintHelp();
    return 1;
  }
  // Oversized arguments are cut to their low bits without a message: a `value1` of 0x12345 gives
  // 0x45 here and 0x2345 in `u16`.
  const auto u8 = static_cast<uint8_t>(value1);
  const auto u16 = static_cast<uint16_t>(value1);
  const auto u32 = static_cast<uint32_t>(value2);
  switch (parameter) {
    case kInfinityVcm:
    case kMacroVcm: {
      // The pair shares one body, and the parameter picks the block. Only step size and step delay
      // change; the block's limit and its other delay keep their values.
      sLCSoftLandingDirection& block = parameter == kInfinityVcm ? infinity : macro;
      block.vcmSoftLandingStepSize = u16;
      block.vcmSoftLandingStepDelay = u32;
      return 0;
    }
    case kInfinitySlr:
    case kMacroSlr: {
      sLCSoftLandingDirection& block = parameter == kInfinitySlr ? infinity : macro;
      block.slrSoftLandingStepSize = u16;
      block.slrSoftLandingStepDelay = u32;
      return 0;
    }
    case kInfinityStepControl:
      // The test uses all 64 bits of `value1`, so 256 switches the control on, where its low byte
      // alone would be 0.
      infinity.stepControl = value1 != 0 ? 1 : 0;
      return 0;
    case kMacroStepControl:
      macro.stepControl = value1 != 0 ? 1 : 0;
      return 0;
    case kInfinityMaxStep:
      // Only the low byte is kept, so 300 is stored as 44.
      infinity.maxStep = u8;
      return 0;
    case kMacroMaxStep:
      macro.maxStep = u8;
      return 0;
    case kInfinityRate:
      infinity.rate = u8;
      return 0;
    case kMacroRate:
      macro.rate = u8;
      return 0;
    case kInfinityBuffer:
      // The buffer is 32 bits wide, so it takes more of `value1` than the byte-sized rate and
      // maximum step.
      infinity.buffer = static_cast<uint32_t>(value1);
      return 0;
    case kMacroBuffer:
      macro.buffer = static_cast<uint32_t>(value1);
      return 0;
    case kMultiStepDebug:
      moveCtrl->multiStepDebug = u8;
      InfoPrint("%s: %s: Mult step control debug enabled\n", NameGet(), "SpecialFn");
      return 0;
    case kExtraFrameDelay:
      moveCtrl->extraFrameDelay = u8;
      return 0;
    default:
      break;
  }
  // Here the parameter is itself the limit, which is why a range test after the switch handles it.
  // For example, parameter 200, `value1` 8 and `value2` 0x0000000500000064 set limit 200, step
  // size 8, delay 5 and step delay 100. What is left over, such as 256 to 299, is reported as
  // unsupported.
  if (parameter < kLimitBelow) {
    if (parameter == 0 && value1 == 0 && value2 == 0) PrintHelp();
    // (0, 0, 0, 0) prints the help and then, as any limit, zeroes the infinity block's four.
    infinity.vcmSoftLandingLimit = static_cast<uint16_t>(parameter);
    infinity.vcmSoftLandingStepSize = u16;
    // `value2` carries two delays: the upper 32 bits are this one, and the lower 32 bits, already
    // in `u32`, are the step delay.
    infinity.vcmSoftLandingDelay = static_cast<uint32_t>(value2 >> 32);
    infinity.vcmSoftLandingStepDelay = u32;
    return 0;
  }
  // The conversion "%@lx" is printed as it stands.
  InfoPrint("%s: %s: Unsupported param %#lx arg1 %@lx\n", NameGet(), "SpecialFn",
            static_cast<unsigned long>(parameter), static_cast<unsigned long>(value1));
  PrintHelp();
  return 0;
}
