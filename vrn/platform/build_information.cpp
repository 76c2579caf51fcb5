#include "vrn/platform/build_information.h"

#include <cstdio>
#include <span>

#include "vrn/os/environment.h"

namespace {

/// Entry `index` of a list of texts; the empty text from the first empty one on.
const char* ListEntry(std::span<const char> list, int index) {
  auto entry = list.begin();
  for (;; --index) {
    const auto end = std::find(entry, list.end(), '\0');
    if (end == list.end() || end == entry) return "";
    if (index == 0) return &*entry;
    entry = end + 1;
  }
}

/// All of the text or nothing.
template <typename... Texts>
size_t FormatWhole(char* text, size_t size, const char* format, Texts... texts) {
  const size_t length = std::snprintf(text, size, format, texts...);
  if (length < size) return length;
  if (size > 0) text[0] = '\0';
  return 0;
}

}  // namespace

int GetRepositoryInfo(int index, const char** name, const char** version) {
  *name = ListEntry(vrn::kBuild.reponames, index);
  *version = ListEntry(vrn::kBuild.repoversions, index);
  return **name != '\0' && **version != '\0' ? 0 : -1;
}

size_t CEnvironment::LinkTime(char* text, size_t size) const {
  return FormatWhole(text, size, "%s - %s", GetLinkDate(), GetLinkTime());
}

size_t CEnvironment::ToolChainName(char* text, size_t size) const {
  return FormatWhole(text, size, "%s", GetToolchainName());
}

size_t CEnvironment::ToolChainVersion(char* text, size_t size) const {
  return FormatWhole(text, size, "%s", GetToolchainVersion());
}

size_t CEnvironment::Release(char* text, size_t size) const {
  return FormatWhole(text, size, "%s", GetRelease());
}

size_t CEnvironment::RepositoryInfo(char* text, size_t size) const {
  if (size == 0) return 0;
  size_t length = 0;
  const char *name, *version;
  for (int index = 0; length < size && GetRepositoryInfo(index, &name, &version) == 0; ++index) {
    length += std::snprintf(text + length, size - length, "%s:%s,", name, version);
  }
  if (length > 0) length = std::min(length, size) - 1;  // Drops the last comma, if it got in.
  text[length] = '\0';
  return length;
}
