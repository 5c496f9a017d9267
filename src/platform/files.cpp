/*
 * Adapts ready-made bytes to the producer form, handing them over as one piece.
 */
#include "platform/files.hpp"

namespace quiravel {

expected<void, std::error_code> write_file_synced(const std::filesystem::path& path, std::string_view bytes) {
  return write_file_synced(path, [bytes](const PieceSink& put) { put(bytes); });
}

}  // namespace quiravel
