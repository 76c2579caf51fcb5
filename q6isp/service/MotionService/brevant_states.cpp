// The motion service's presence-scan states: the newest state of each message type, one history
// for the scanner's state report (type 0) and one for every other type. Add and get each run
// wholly under the service's lock; a duplicate or out-of-order state is dropped.
#include "q6isp/service/MotionService/CMotionService.h"
#include "q6isp/service/service_lock.h"

CHistoryRing<sBrevantHistoryEntry>& CMotionService::BrevantHistoryOf(uint32_t messageType) {
  return messageType == kBrevantMessageReport ? *brevantReports_ : *brevantOthers_;
}

int CMotionService::AddBrevantState(const sBrevantState& state) {
  service_lock::ServiceGuard guard(lock_);
  scratch_ = {.state = state, .timestamp = state.timestamp};
  CHistoryRing<sBrevantHistoryEntry>& history = BrevantHistoryOf(state.messageType);
  if (!history.Empty() && scratch_.timestamp <= history.Newest().timestamp) return -1;
  history.Append(scratch_);
  return 0;
}

int CMotionService::GetLatestBrevantState(sBrevantState& state, uint32_t messageType) {
  service_lock::ServiceGuard guard(lock_);
  CHistoryRing<sBrevantHistoryEntry>& history = BrevantHistoryOf(messageType);
  if (history.Empty()) return -1;
  scratch_ = history.Newest();
  state = scratch_.state;
  return 0;
}
