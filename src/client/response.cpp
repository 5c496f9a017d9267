#include "client/transport.hpp"
#include "i18n/tr.hpp"

namespace quiravel {

expected<std::string, ClientError> read_response(HttpOutcome outcome) {
  // The status comes first: a 503 whose body broke off is still the service being down.
  if (outcome.status >= 400) {
    if (outcome.status == 429 || outcome.status >= 500) return unexpected(ClientError{ClientErrorKind::ServiceDown, {}});
    return unexpected(ClientError{ClientErrorKind::Unexpected, "codice " + std::to_string(outcome.status)});
  }
  switch (outcome.failure) {
    case HttpOutcome::Failure::None:
      break;
    case HttpOutcome::Failure::TooLarge:
      // A cut answer must never pass for a whole one: a cut inbox would drop cards, a cut
      // image would be saved broken.
      return unexpected(ClientError{ClientErrorKind::Unexpected, std::string(tr("risposta troppo grande"))});
    case HttpOutcome::Failure::Transport:
      return unexpected(ClientError{ClientErrorKind::Unreachable, {}});
  }
  if (outcome.status == 0) return unexpected(ClientError{ClientErrorKind::Unreachable, {}});
  return std::move(outcome.body);
}

}  // namespace quiravel
