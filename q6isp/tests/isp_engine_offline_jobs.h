// What the engine image's offline-operation jobs and their scenario agree on.
#pragma once

#include <cstdint>

namespace offline_test {

/// The jobs, by the value of the engine image's job boot argument.
enum class Job : uint32_t {
  kPackets = 70,
  kDebugFiles,
  kReplay,
  kAgentCommands,
  kRuns,
  kAgentRouting,
  kClassicPackets,
};

/// The classic-packet job: three words from the first register and one at the second, in bank
/// 1 with values 0x101-0x104, then in bank 0 with 0x201-0x204.
inline constexpr uint32_t kClassicFirst = 0x10000, kClassicSecond = 0x10018;

/// The replay's geometry: key points of a 640 x 480 picture of u16 samples, their words into a
/// line of kWordBytes.
inline constexpr uint32_t kInputWidth = 640, kInputHeight = 480;
inline constexpr uint32_t kInputStride = 1280, kWordBytes = 1024;
inline constexpr uint32_t kResultBytes = 108;
/// The runs job's vision-pipes pass: the first run's done comes this late.
inline constexpr uint32_t kLateDoneMs = 150;
/// The debug-file job's host file.
inline constexpr char kHostFile[] = "calibration.bin";
inline constexpr uint32_t kHostFileBytes = 24;

}  // namespace offline_test

/// Runs an offline job of the engine image; false for a job number that is not one.
bool RunOfflineJob(uint32_t job);
