/*
 * Assembles the real clocks, password store and Documents folder that the core receives as
 * Services.
 */
#include "core/services.hpp"

#include "platform/folders.hpp"

namespace quiravel {

Services system_services() {
  Services s;
  s.clocks = std::make_shared<SystemClocks>();
  s.passwords = make_system_password_store();
  s.documents_dir = user_documents_folder();
  return s;
}

}  // namespace quiravel
