/*
 * Carries out one host request per Run call. Mask requests go to the configurator double and
 * triggers into the filter's pipe, while properties and commands are looked up by code in the
 * shared, base and own rows, in that order. The row found calls the filter through a SetterCall,
 * which also appends outputs to the answer.
 */
#include "q6isp/filters/Algorithm/3A/tests/command_stand_in.h"

#include <algorithm>
#include <cstring>

#include "q6isp/filters/Algorithm/3A/CAMFBase.h"
#include "q6isp/filters/Algorithm/3A/tests/configurator_double.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/core/message.h"

namespace test3a {

namespace {

// The result that stands when nothing was run.
constexpr uint32_t kNoHandler = 0xFFFF'FFFF;

/// The shared commands of every 3A filter (codes 0 to 5).
constexpr SetterRow kSharedRows[] = {
    {kAMFReset, [](const SetterCall& c) { return uint32_t(c.filter.Reset(c.channel, c.now)); }},
    {kAMFUpdateSuspend,
     [](const SetterCall& c) { return uint32_t(c.filter.UpdateSuspend(c.channel, c.now)); }},
    {kAMFUpdateResume,
     [](const SetterCall& c) { return uint32_t(c.filter.UpdateResume(c.channel, c.now)); }},
    {kAMFPropertyWrite,
     [](const SetterCall& c) {
       return uint32_t(c.filter.PropertyWrite(c.channel, c.Word(0), c.Word(1), -1));
     }},
    {kAMFPropertyRead,
     [](const SetterCall& c) {
       // The second word seeds the value, which is output even if the read fails.
       uint32_t value = c.Word(1);
       const int result = c.filter.PropertyRead(c.channel, c.Word(0), &value);
       c.Output({value});
       return uint32_t(result);
     }},
    {kAMFProcessFreqSet,
     [](const SetterCall& c) {
       // Only the low 16 bits of the word are passed.
       return uint32_t(c.filter.ProcessFreqSet(c.channel, uint16_t(c.Word(0)), c.now));
     }},
};

const SetterRow* Find(std::span<const SetterRow> rows, uint32_t code) {
  const auto row = std::ranges::find(rows, code, &SetterRow::code);
  return row == rows.end() ? nullptr : &*row;
}

}  // namespace

// Appends to earlier outputs. With one place left and three values, the first is stored, the
// others are dropped and count ends at kSetterWords.
void SetterCall::Output(std::initializer_list<uint32_t> values) const {
  size_t i = answer.count;
  for (uint32_t value : values) {
    if (i < kSetterWords) answer.outputs[i] = value;
    ++i;
  }
  answer.count = static_cast<uint32_t>(std::min(i, kSetterWords));
}

void CommandStandIn::Attach(Filter which, CAMFBase& filter, std::span<const SetterRow> baseRows,
                            std::span<const SetterRow> ownRows, CPipe* triggers) {
  // The row tables are referenced, not copied, so they must outlive this object.
  filters_.at(static_cast<size_t>(which)) = {&filter, {baseRows, ownRows}, triggers};
}

void CommandStandIn::Run(const SetterRequest& request, SetterAnswer& answer) {
  answer.count = 0;
  answer.result = kNoHandler;
  // Handled before the filter lookup, since masks belong to no filter.
  if (static_cast<SetterKind>(uint32_t(request.kind)) == SetterKind::kMasks) {
    // The filters read the masks on their own tasks, which wait for frames meanwhile.
    auto* configurator = static_cast<ConfiguratorDouble*>(CSystemConfigurator::instance);
    // Null when a test has made no configurator; the answer then stays kNoHandler.
    if (configurator == nullptr) return;
    configurator->MasksSet({.master3A = request.arguments[0],
                            .multiCamera = request.arguments[1],
                            .sharedFaceDetection = request.arguments[2]});
    answer.result = 0;
    return;
  }
  const uint32_t which = request.filter;
  const Entry* entry = which < filters_.size() ? &filters_[which] : nullptr;
  if (entry == nullptr || entry->filter == nullptr) {
    CLogger::Log("3ATest: no filter %u\n", static_cast<unsigned>(which));
    return;
  }
  switch (static_cast<SetterKind>(uint32_t(request.kind))) {
    case SetterKind::kTrigger:
      if (entry->trigger != nullptr) {
        // Waits while the pipe is full. The trigger number counts over all filters together.
        answer.result =
            static_cast<uint32_t>(entry->trigger->Post(vrnMsg::Trigger(triggers_++), os::kForever));
      }
      return;
    case SetterKind::kProperty:
    case SetterKind::kCommand:
    case SetterKind::kMasks:
      break;
  }
  // The first match wins, so a base or own row cannot replace a shared code.
  const SetterRow* row = Find(kSharedRows, request.code);
  for (std::span<const SetterRow> rows : entry->rows) {
    if (row == nullptr) row = Find(rows, request.code);
  }
  if (row == nullptr) {
    CLogger::Log("3ATest: no setter %u of %s\n", static_cast<unsigned>(request.code),
                 kFilterNames[which]);
    return;
  }
  uint32_t words[kSetterWords];
  const size_t count = std::min<size_t>(request.count, kSetterWords);
  // Words past count stay unset, but the span ends there and Word returns 0 beyond it.
  for (size_t i = 0; i < count; ++i) words[i] = request.arguments[i];
  const SetterCall call{*entry->filter, request.channel, request.now != 0,
                        std::span<const uint32_t>(words, count), answer};
  answer.result = row->run(call);
}

}  // namespace test3a
