#include "k4417pmp/main/trace.h"

#include <span>

#include "kernel/dev/report_fifo.h"
#include "kernel/dev/timebase.h"
#include "kernel/endpoints/trace.h"

namespace k4417pmp {
namespace {

constinit mrl_report_fifo* report_fifo = nullptr;

}  // namespace

void TraceUseFifo(mrl_report_fifo* fifo) { trace_detail::fifo = fifo; }

void ReportFifoStarted(mrl_report_fifo* fifo) { report_fifo = fifo; }

mrl_report_fifo* ReportFifo() { return report_fifo; }

void TraceWriter::EmitToFifo(uint32_t code, const std::array<uint32_t, 4>& words) {
  FifoTraceRecord record{
      .time = _mrl_timebase_now().count(),
      .code = code,
      .flags = previous_write_failed_ ? FifoTraceRecord::kPreviousWriteFailed : 0,
      .words = {words[0], words[1], words[2], words[3]},
  };
  previous_write_failed_ =
      trace_detail::fifo->Write(std::as_bytes(std::span(&record, 1))) != MRL_ST_OK;
}

}  // namespace k4417pmp
