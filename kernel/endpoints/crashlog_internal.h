// What the three parts of the crash log (writer, core sections, endpoint) need of each other.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <span>

#include "base/time.h"
#include "kernel/endpoints/crashlog.h"

namespace kernel::crashlog {

struct Crash {
  mrl_crash_kind kind = mrl_crash_kind::kNone;
  const wire::RegisterFrame* frame = nullptr;
  const char* format = nullptr;
  va_list* arguments = nullptr;
};

struct Section {
  wire::crashlog::SectionId id;
  mrl_crashlog_writer writer;
  void* argument = nullptr;
};

/// The crash whose log is being written, or was last.
const Crash& FirstCrash();

/// Forgets the recorded crashes and zeroes the log's header, unless a log is being written.
void Clear();

/// The sections with which every log begins.
std::span<const Section> CoreSections();

size_t WriteMemoryMapSection(void*, std::span<std::byte> space);

/// Whether the endpoint has given the log a buffer of the image's own.
bool HasOfferedBuffer();

}  // namespace kernel::crashlog

/// Makes the log visible to the host and tells it where it is. Never blocks.
void _mrl_crashlog_send(std::span<const std::byte> log);

base::Ticks _mrl_crashlog_timestamp();
