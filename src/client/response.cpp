#include "client/transport.hpp"
#include "i18n/tr.hpp"

namespace quiravel {

namespace {

ClientError status_error(long status) { return {ClientErrorKind::Unexpected, "codice " + std::to_string(status)}; }

// Statuses whose answer has no body, so nothing can be cut from it.
bool has_no_body(long status) noexcept { return status == 204 || status == 304 || (status >= 100 && status < 200); }

}  // namespace

expected<std::string, ClientError> read_response(HttpOutcome outcome, AnswerUse use) {
  // The status comes first: a 503 whose body broke off is still the service being down.
  if (outcome.status >= 400) {
    if (outcome.status == 429 || outcome.status >= 500) return unexpected(ClientError{ClientErrorKind::ServiceDown, {}});
    return unexpected(status_error(outcome.status));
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
  // Without a length or chunks, a connection that broke off looks exactly like the end: a cut
  // ".adi" file would read as a shorter inbox.
  if (outcome.body_end == HttpOutcome::BodyEnd::Close && !has_no_body(outcome.status)) {
    return unexpected(ClientError{ClientErrorKind::Unreachable, {}});
  }
  // A redirect is never followed; read as a file, its short page would pass for the file.
  if (use == AnswerUse::Download && outcome.status != 200) return unexpected(status_error(outcome.status));
  return std::move(outcome.body);
}

}  // namespace quiravel
