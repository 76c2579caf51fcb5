// The log's entry points and the console's output methods.
#include "vrn/core/CLogger.h"

#include <algorithm>

#include "vrn/os/os.h"

// Routes printf-style calls through one shared set of output methods to the console function that
// the constructor is given. Print, Log, Error and Assert collect their arguments in a va_list and
// must pass the checks in Output, while printInternal goes to the console without them. Until a
// constructor has run, the methods are null and those four calls answer 0.
bool gCLoggerAsserted = false;

CLogger* CLogger::instance = nullptr;
bool CLogger::printEnabled = false;
bool CLogger::debugEnabled = false;
bool CLogger::errorEnabled = false;
bool CLogger::assertEnabled = false;
CLogger::VPrintFunction CLogger::vprint = nullptr;
CLogger::VSNPrintFunction CLogger::vsnprint = nullptr;
constinit CLogger::OutputSet CLogger::outputs{};

namespace {

template <typename Method, typename... Arguments>
int Output(bool enabled, Method method, Arguments... arguments) {
  // A call that is disabled, has no method or comes from an interrupt handler answers 0 and leaves
  // its arguments unread.
  if (!enabled || method == nullptr || os::InInterrupt()) return 0;
  return method(arguments...);
}

}  // namespace

CLogger::CLogger(VPrintFunction console, VSNPrintFunction formatter) {
  vprint = console;
  vsnprint = formatter;
  // Plain text goes to the console function directly; the three methods for lines with a head
  // share OutputMessage, which reads vprint at each call.
  outputs = {console, console, OutputMessage, OutputMessage, OutputMessage};
  printEnabled = debugEnabled = errorEnabled = assertEnabled = true;
  gCLoggerAsserted = false;
  instance = this;
}

CLogger::~CLogger() {
  // A later logger may have replaced this one, and then instance must stay. The methods and flags
  // remain set either way, so the static calls still print afterwards.
  if (instance == this) instance = nullptr;
}

int CLogger::Print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int length = VPrint(format, arguments);
  va_end(arguments);
  return length;
}

int CLogger::VPrint(const char* format, va_list arguments) {
  return Output(printEnabled, outputs.PrintOutMethod, format, arguments);
}

int CLogger::Log(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int length = Output(printEnabled, outputs.LogOutMethod, format, arguments);
  va_end(arguments);
  return length;
}

int CLogger::Error(const char* prefix, const char* source, size_t line, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int length =
      Output(errorEnabled, outputs.ErrorOutMethod, prefix, source, line, format, arguments);
  va_end(arguments);
  return length;
}

int CLogger::Assert(const char* prefix, const char* source, size_t line, const char* format, ...) {
  gCLoggerAsserted = true;
  va_list arguments;
  va_start(arguments, format);
  const int length =
      Output(assertEnabled, outputs.AssertOutMethod, prefix, source, line, format, arguments);
  va_end(arguments);
  return length;
}

int CLogger::printInternal(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // vprint must not be null here; OutputMessage tests it first.
  const int length = vprint(format, arguments);
  va_end(arguments);
  return length;
}

int CLogger::snprintInternal(char* buffer, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int length = vsnprint(buffer, size, format, arguments);
  va_end(arguments);
  return length;
}

int CLogger::OutputMessage(const char* prefix, const char* source, size_t line, const char* format,
                           va_list arguments) {
  if (vprint == nullptr) return 0;
  int length = source != nullptr ? printInternal("%s%s, %zu: ", prefix, source, line)
                                 : printInternal("%s: ", prefix);
  length += vprint(format, arguments);
  return length + printInternal("\n");
}

int CLogger::BuildMessageString(char* buffer, size_t size, const char* prefix, const char* source,
                                size_t line, const char* format, va_list arguments) {
  // sizeof counts the terminator too, so kEnding is 2 and the smallest size that yields a line is
  // 3.
  constexpr size_t kEnding = sizeof("\n");
  if (size <= kEnding || vsnprint == nullptr) return 0;

  // The formatter gets one byte more than the text may take: the newline replaces its terminator.
  const size_t available = size - kEnding;
  const int head = source != nullptr
                       ? snprintInternal(buffer, available + 1, "%s%s, %zu: ", prefix, source, line)
                       : snprintInternal(buffer, available + 1, "%s: ", prefix);
  // A formatter that follows vsnprintf answers the length of the uncut text, so head may exceed
  // available; a negative answer counts as empty. With size 10, available is 8: a head of 12
  // leaves no room for the message and is cut to 8, the newline and terminator land in bytes 8 and
  // 9, and the answer is 10.
  size_t length = std::max(head, 0);
  if (length < available) {
    length += std::max(vsnprint(buffer + length, available - length + 1, format, arguments), 0);
  }
  length = std::min(length, available);
  buffer[length] = '\n';
  buffer[length + 1] = '\0';
  return static_cast<int>(length + kEnding);
}
