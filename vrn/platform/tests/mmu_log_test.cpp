// The MMU log as the debug agent and a failed wiring print it, in the framework's form and in the
// video encoder's.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vrn/os/os.h"
#include "vrn/platform/CMMULogger.h"

// The table comes from the process heap.
void* _vrnCalloc(size_t count, size_t size) { return calloc(count, size); }
void _vrnFree(void* memory) { free(memory); }
// The logger runs in a test thread.
bool os::InInterrupt() { return false; }

namespace {

using testing::HasSubstr;

constexpr MmuLogForm kEncoderLog{
    .capacity = 64,
    .operation_names = {"WIRED", "UNWIRED", "FAILED WIRING", "FAILED UNWIRING"},
    .records_wiring = false,
    .prints_registry = false};

std::string printed;

int Collect(const char* format, ...) {
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  const int length = vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  printed += line;
  return length;
}

std::string LogOf(const CMMULogger& logger) {
  printed.clear();
  logger.MmuLog(true, Collect);
  return printed;
}

hal::Address Page(size_t n) { return hal::Address(0x10000000 + n * 0x4000); }

void Fail(CMMULogger& logger, CMMULogger::eLogOperation operation, size_t n) {
  logger.LogEnter(operation, Page(n), hal::BusAddress(Page(n).value()), 0x4000, 0, 91);
}

TEST(MmuLog, TheEncoderEntersOnlyFailuresAndKeepsTheLast64) {
  CMMULogger logger(0x4000, false, kEncoderLog);
  logger.LogEnter(CMMULogger::kWired, Page(0), hal::BusAddress(Page(0).value()), 0x4000, 0, 91);
  logger.LogEnter(CMMULogger::kUnwired, Page(0), hal::BusAddress(Page(0).value()), 0x4000, 0, 91);
  EXPECT_EQ(LogOf(logger), "  LOG: There no wiring/unwiring operations\n");

  for (size_t n = 0; n < 69; ++n) Fail(logger, CMMULogger::kFailedWiring, n);
  Fail(logger, CMMULogger::kFailedUnwiring, 69);
  const std::string log = LogOf(logger);
  EXPECT_EQ(log.substr(0, log.find("  [")),
            "  Buffers operations = 64\n"
            "      Wired: successful = 0, failed = 69\n"
            "    UnWired: successful = 0, failed = 1\n"
            "  LOG: Last 64 operations [total = 70]:\n");
  // Operation 70 went into slot 69 & 63; the oldest left is operation 7, in slot 6.
  EXPECT_THAT(log, HasSubstr("  LOG: Last 64 operations [total = 70]:\n"
                             "  [   5] FAILED UNWIRING : vir = 0x10114000, phy = 0x10114000, "
                             "len = 0x004000 [16384]\n"
                             "  [   4] FAILED WIRING : vir = 0x10110000,"));
  EXPECT_TRUE(
      log.ends_with("  [   6] FAILED WIRING : vir = 0x10018000, phy = 0x10018000, "
                    "len = 0x004000 [16384]\n"));
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4 + 64);
}

TEST(MmuLog, TheFrameworkNamesFailuresItsOwnWayAndPrintsTheRegistryFields) {
  CMMULogger logger(0x4000, false);
  logger.LogEnter(CMMULogger::kWired, Page(1), hal::BusAddress(Page(1).value()), 0x4000, 0, 56);
  Fail(logger, CMMULogger::kFailedWiring, 2);
  EXPECT_EQ(LogOf(logger),
            "  Buffers operations = 2\n"
            "      Wired: successful = 1, failed = 1\n"
            "    UnWired: successful = 0, failed = 0\n"
            "  LOG: Last 2 operations [total = 2]:\n"
            "  [   1] :[2048]   F_WIRING : vir = 0x10008000, phy = 0x10008000, len = 0x004000 "
            "[16384], 0, 0, 91\n"
            "  [   0] :[2048]      WIRED : vir = 0x10004000, phy = 0x10004000, len = 0x004000 "
            "[16384], 0, 0, 56\n");
}

}  // namespace
