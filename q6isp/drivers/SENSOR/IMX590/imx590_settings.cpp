// The IMX590's initial settings by settings index, and the self-test (DNL) frames: start-up
// pairs, the link table, a default bank through the bank command, and per index the tails, the
// later silicon's main set or the DNL lists.
#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/IMX590/CImageSensorIMX590.h"
#include "q6isp/drivers/SENSOR/IMX590/imx590_cache.h"
#include "q6isp/drivers/SENSOR/IMX590/imx590_link_settings.h"
#include "q6isp/drivers/SENSOR/IMX590/imx590_tables.h"
#include "q6isp/drivers/SENSOR/IMX590/wire/imx590.h"
#include "rtxc/rtxc.h"

namespace {

// Turns a settings index into register writes. InitSettingsSet rebuilds the link table, then
// chooses what to send by index and silicon revision; the normal paths send start-up pairs, the
// link table and, after a delay, a bank. The DNL indices go through RunDnlPath, which patches the
// DNL lists and derives the frame configurations from them before it writes to the sensor. The
// link table and the DNL lists are single static buffers, so calls must not overlap.
constexpr unsigned int kLastSettings = 14;
constexpr uint32_t kTickNs = 1'000'000;
constexpr uint32_t kDnlSettleNs = 250'000;

/// The link table of this call: the sensor's, with the fast-training values when the board asks
/// for manual fast training.
unsigned short linkTable[2 * imx590::kLinkPairs];

}  // namespace

void CImageSensorIMX590::SendPairs(const unsigned short* pairs, unsigned long count) {
  sendSensorConfig(count, pairs);
}

void CImageSensorIMX590::SendLinkTable() { SendPairs(linkTable, imx590::kLinkPairs); }

void CImageSensorIMX590::SendDefaultBankIfNone() {
  // One loaded bank is enough to skip the setup pairs, so that repeating the settings doesn't
  // overwrite bank contents. The flags are only read here.
  for (bool loaded : imx590::cache.bankConfigSet) {
    if (loaded) return;
  }
  SendPairs(imx590::kBankSetup.pairs, imx590::kBankSetup.count);
}

uint32_t CImageSensorIMX590::InitSettingsSet(unsigned int settings) {
  // Copying afresh drops fast-training values left by an earlier call. Pair i keeps its register
  // at 2i and its value at 2i + 1, so the values of pairs 1 and 2 are elements 3 and 5.
  std::memcpy(linkTable, imx590::kLinkTable, sizeof linkTable);
  if (imx590::IsManualFastTraining(Connectivity())) {
    linkTable[2 * 1 + 1] = imx590::kFastLinkEC;
    linkTable[2 * 2 + 1] = imx590::kFastLinkED;
  }
  // An index above 14 sends nothing yet returns 0 like every other path, so the result doesn't
  // tell whether settings were sent.
  if (settings > kLastSettings) return 0;
  const bool es1 = IsES1();
  switch (settings) {
    case 0:
    case 1:
    case 2:
      SendPairs(imx590::kStartup.pairs, imx590::kStartup.count);
      SendLinkTable();
      ISP_delay(0, 2);
      SendPairs(imx590::kDefaultBank.pairs, imx590::kDefaultBank.count);
      if (settings == 0) SendPairs(imx590::kInitTail0.pairs, imx590::kInitTail0.count);
      if (settings == 1) SendPairs(imx590::kInitTail1.pairs, imx590::kInitTail1.count);
      break;
    case 3:
      SendPairs(imx590::kStartupTbc.pairs, imx590::kStartupTbc.count);
      SendLinkTable();
      ISP_delay(0, 2);
      SendPairs(imx590::kDefaultBankTbc.pairs, imx590::kDefaultBankTbc.count);
      break;
    case 4:
    case 5:
    case 12:
      if (es1) {
        SendPairs(imx590::kStartupEs1.pairs, imx590::kStartupEs1.count);
      } else {
        SendStartupEs2();
      }
      SendLinkTable();
      ISP_delay(0, 2);
      SendDefaultBankIfNone();
      break;
    case 6:
      // The mode flag is set on first silicon too, although the DNL path runs only on later
      // silicon.
      imx590::dnl.dnlMode = 1;
      if (!es1) RunDnlPath(settings);
      break;
    case 7:
      if (es1) break;
      SendPairs(imx590::kClockUnlock.pairs, imx590::kClockUnlock.count);
      SendPairs(imx590::kEs2Common.pairs, imx590::kEs2Common.count);
      SendLinkTable();
      ISP_delay(0, 2);
      SendDefaultBankIfNone();
      sendSensorBistConfig(static_cast<uint32_t>(imx590::kBistClockUnlock.size()),
                           imx590::kBistClockUnlock.data());
      ISP_delay(0, 2);
      sendSensorBistConfig(static_cast<uint32_t>(imx590::kBistAnalog.size()),
                           imx590::kBistAnalog.data());
      ISP_delay(0, 2);
      sendSensorBistConfig(static_cast<uint32_t>(imx590::kBistTiming.size()),
                           imx590::kBistTiming.data());
      break;
    case 13:
      break;
    default:  // 8 to 11 and 14.
      if (!es1) RunDnlPath(settings);
      break;
  }
  return 0;
}

void CImageSensorIMX590::SendStartupEs2() {
  SendPairs(imx590::kClockUnlock.pairs, imx590::kClockUnlock.count);
  SendPairs(imx590::kMainEs2.pairs, imx590::kMainEs2.count);
  // A multiplier stored by TofPllVtMpySet, even one not applied at the time, reaches the sensor
  // here. With 0 the register is left alone.
  if (vtPllMultiplier != 0) (void)WriteWord(imx590::reg::kVtPllMultiplier, vtPllMultiplier);
  SendPairs(imx590::kEs2Common.pairs, imx590::kEs2Common.count);
}

void CImageSensorIMX590::RunDnlPath(unsigned int settings) {
  const uint32_t selected = imx590::dnl.dnlBistConfigIndex;
  if (selected >= imx590::kDnlConfigs) return;
  // The patches stay in the lists after this call. The three configurations cover the same eight
  // registers, so selecting another one replaces every value the previous one set.
  for (auto& list : imx590::dnlLists) {
    for (imx590::BitFieldEntry& entry : list) {
      for (const imx590::DnlPatch& patch : imx590::kDnlConfigurations[selected]) {
        if (entry.reg == patch.reg) entry.value = patch.value;
      }
    }
  }
  AssembleDnlFrames();
  // When not streaming, the call ends with the lists and frame configurations updated and nothing
  // sent.
  if (streaming == 0) return;

  SendPairs(imx590::kDnlStart.pairs, imx590::kDnlStart.count);
  KS_delay(0, static_cast<TICKS>(kDnlSettleNs / kTickNs));
  SendPairs(imx590::kClockUnlock.pairs, imx590::kClockUnlock.count);
  SendPairs(imx590::kEs2Common.pairs, imx590::kEs2Common.count);
  SendLinkTable();
  ISP_delay(0, 2);
  (void)WriteByteFired(imx590::reg::kTemperatureTrigger, 1);
  ISP_delay(0, 1);
  imx590::dnl.temperatureByte = ReadOneByte(imx590::reg::kTemperature);
  sendSensorBistConfig(static_cast<uint32_t>(imx590::kBistClockUnlock.size()),
                       imx590::kBistClockUnlock.data());
  ISP_delay(0, 2);
  // Indices 8 to 11 select lists 0 to 3, and 14 selects list 4. Index 6 gives -2, so it runs the
  // whole sequence without sending a list.
  const int list = settings == 14 ? 4 : static_cast<int>(settings) - 8;
  if (list >= 0) {
    sendSensorBistConfig(static_cast<uint32_t>(imx590::kDnlEntries),
                         imx590::dnlLists[static_cast<size_t>(list)].data());
  }
  SendPairs(imx590::kDnlEnd.pairs, imx590::kDnlEnd.count);
}

/// Frame configuration i takes what DNL list i gives the bank word, the modulation byte, the
/// period and offset words and the bank's closing bytes.
void CImageSensorIMX590::AssembleDnlFrames() {
  for (size_t frame = 0; frame < imx590::kDnlFrames; ++frame) {
    uint8_t* config = imx590::dnl.dnlFrameConfig[frame];
    for (const imx590::BitFieldEntry& entry : imx590::dnlLists[frame]) {
      const uint16_t reg = entry.reg;
      const auto value = static_cast<uint8_t>(entry.value);
      // The modulation register lies below the bank range and so has a byte of its own. The others
      // are placed by their offset from 0x0300: 0x0939 lands at 0x639. Registers outside these
      // ranges are skipped.
      if (reg == 0x0131) {
        config[imx590::kDnlModulationByte] = value;
      } else if (reg == 0x0300 || reg == 0x0301 || (reg >= 0x0939 && reg <= 0x093F) ||
                 (reg >= 0x094E && reg <= 0x0953)) {
        config[reg - imx590::reg::kBankFirst] = value;
      }
    }
  }
}
