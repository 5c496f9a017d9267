#include "client/client_error.hpp"

#include "build_config.hpp"
#include "i18n/tr.hpp"

namespace quiravel {

std::string client_error_text(const ClientError& e) {
  const std::string domain = build::service_domain;
  switch (e.kind) {
    case ClientErrorKind::LoginRejected:
      return std::string(tr("eQSL non ha accettato nominativo o password. Controllali in Impostazioni."));
    case ClientErrorKind::AmbiguousAccount:
      return std::string(
          tr("Hai più account eQSL con lo stesso nominativo: scrivi il nome del QTH in Impostazioni."));
    case ClientErrorKind::ServiceDown:
      if (!e.text.empty()) return trf(domain + " è fermo: {}", e.text);
      return std::string(tr(domain + " non risponde in questo momento."));
    case ClientErrorKind::Unreachable:
      return std::string(tr("Non riesco a raggiungere " + domain + ". Controlla la connessione a Internet."));
    case ClientErrorKind::CardNotFound:
      return std::string(tr("eQSL non trova questa cartolina."));
    case ClientErrorKind::ImageUnavailable:
      return e.text;
    case ClientErrorKind::Unexpected:
      break;
  }
  return trf("Risposta inattesa da eQSL: {}", e.text);
}

ClientError not_an_image_error() {
  return {ClientErrorKind::Unexpected, std::string(tr("il file non è un'immagine"))};
}

}  // namespace quiravel
