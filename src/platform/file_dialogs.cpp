/*
 * Completes a name chosen in a save dialog from the request's filters, checking the disk before
 * the longer name is used.
 */
#include "platform/file_dialogs.hpp"

#include "model/paths.hpp"
#include "platform/files.hpp"

namespace quiravel {

std::string default_extension(const SaveFileRequest& request) {
  for (const FileFilter& f : request.filters) {
    for (const std::string& ext : f.extensions) {
      if (!ext.empty() && ext != "*") return ext;
    }
  }
  return {};
}

std::filesystem::path with_default_extension(std::filesystem::path chosen, const SaveFileRequest& request) {
  const std::string ext = default_extension(request);
  // Any extension counts, not just the default: "log.2024" stays as it is, "log" goes on to become
  // "log.adi".
  if (ext.empty() || !chosen.has_filename() || chosen.has_extension()) return chosen;
  std::filesystem::path longer = chosen;
  longer += path_from_utf8("." + ext);
  return path_kind(longer) == PathKind::Missing ? longer : chosen;
}

}  // namespace quiravel
