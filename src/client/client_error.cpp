/*
 * Turns a failure into one sentence for the user, in the language in force. Kinds that carry a
 * detail place it inside a translated pattern, while the others have a fixed sentence.
 */
#include "client/client_error.hpp"

#include "i18n/domain_texts.hpp"
#include "i18n/tr.hpp"

namespace quiravel {

std::string client_error_text(const ClientError& e) {
  switch (e.kind) {
    case ClientErrorKind::LoginRejected:
      return std::string(tr("eQSL non ha accettato nominativo o password. Controllali in Impostazioni."));
    case ClientErrorKind::AmbiguousAccount:
      return std::string(
          tr("Hai più account eQSL con lo stesso nominativo: scrivi il nome del QTH in Impostazioni."));
    case ClientErrorKind::ServiceDown:
      // The detail is optional for this kind; without one, a sentence that has no place for it is
      // used.
      if (!e.text.empty()) return trf(service_down_text, e.text);
      return std::string(tr(service_not_responding_text));
    case ClientErrorKind::Unreachable:
      return std::string(tr(service_unreachable_text));
    case ClientErrorKind::CardNotFound:
      return std::string(tr("eQSL non trova questa cartolina."));
    case ClientErrorKind::ImageUnavailable:
      // Already a finished message, so it is neither translated nor wrapped again.
      return e.text;
    case ClientErrorKind::MembershipRefused:
      return trf(
          "eQSL non permette a questo account di scaricare le immagini delle cartoline: {} Lo scaricamento "
          "delle immagini resta fermo finché non premi Riprova nella pagina Scarica immagini; la coda è conservata.",
          e.text);
    case ClientErrorKind::Overloaded:
      return std::string(tr(overload_notice_text));
    case ClientErrorKind::NoImage:
    case ClientErrorKind::Unexpected:
      break;
  }
  // Shared by the two kinds that break out of the switch: in Italian, the detail "pagina vuota"
  // gives "Risposta inattesa da eQSL: pagina vuota".
  return trf("Risposta inattesa da eQSL: {}", e.text);
}

// The text is only the detail, translated when the error is made; `client_error_text` puts the
// opening words before it.
ClientError not_an_image_error() {
  return {ClientErrorKind::Unexpected, std::string(tr("il file non è un'immagine"))};
}

}  // namespace quiravel
