// The shell's own steps: what the image stands on, and the services' record.
//   prgraph            the maker rows that ran
//   prclient           1 when the interim channel controller holds a neural-engine client
//   prwin8 (w, h)      processing window 8 is w x h from now on
//   prroin             the AddROI calls so far; prroiclr forgets them
//   prroik (i)         the region kind of call i
//   prroiw (i, at)     the 32-bit word at byte `at` of the node that call i gave
//   prsalw (ch, at)    the 32-bit word at byte `at` of channel ch's saliency node
//   prundbl            calls a service operation that has no double (the run stops there)
#include <array>
#include <cstring>

#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_vision/vision_controller.h"
#include "q6isp/tests/q6isp_vision/vision_graph.h"
#include "q6isp/tests/support/vision_services_double.h"

namespace {

/// What a step answers for a record that does not exist.
constexpr uint64_t kNone = ~uint64_t{0};

template <typename Record>
uint64_t WordAt(const Record* record, uint64_t at) {
  if (record == nullptr || at > sizeof(Record) - sizeof(uint32_t)) return kNone;
  uint32_t word;
  std::memcpy(&word, reinterpret_cast<const std::byte*>(record) + at, sizeof word);
  return word;
}

uint64_t GraphMakers(uint64_t, uint64_t, uint64_t) {
  const vision_test::VisionGraph* graph = vision_test::Graph();
  return graph != nullptr ? graph->makers_run() : 0;
}

uint64_t ClientHeld(uint64_t, uint64_t, uint64_t) {
  return vision_test::HeldOmbrelClient() != nullptr ? 1 : 0;
}

uint64_t Window8(uint64_t width, uint64_t height, uint64_t) {
  vision_services::Window8Set(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  return 0;
}

uint64_t RoiCount(uint64_t, uint64_t, uint64_t) { return vision_services::RoiCount(); }

uint64_t RoiClear(uint64_t, uint64_t, uint64_t) {
  vision_services::RoiClear();
  return 0;
}

uint64_t RoiKind(uint64_t call, uint64_t, uint64_t) {
  const vision_services::RoiCall* kept = vision_services::RoiAt(call);
  return kept != nullptr ? kept->kind : kNone;
}

uint64_t RoiWord(uint64_t call, uint64_t at, uint64_t) {
  const vision_services::RoiCall* kept = vision_services::RoiAt(call);
  return WordAt(kept != nullptr ? &kept->node : nullptr, at);
}

uint64_t SaliencyWord(uint64_t channel, uint64_t at, uint64_t) {
  return WordAt(vision_services::SaliencyNode(static_cast<uint32_t>(channel)), at);
}

uint64_t NotDoubled(uint64_t, uint64_t, uint64_t) {
  _sROIInfoNode node;
  return static_cast<uint64_t>(CROIService::instance->GetByIndex(ROI_INDEX_DCN, 0, node, 0, false));
}

constexpr std::array<DrvStep, 9> kRows{{
    {"prgraph", GraphMakers},
    {"prclient", ClientHeld},
    {"prwin8", Window8},
    {"prroin", RoiCount},
    {"prroiclr", RoiClear},
    {"prroik", RoiKind},
    {"prroiw", RoiWord},
    {"prsalw", SaliencyWord},
    {"prundbl", NotDoubled},
}};

}  // namespace

DRV_STEPS(pr, kRows);
