#pragma once
// Italian texts that name the eQSL service's or the country file's domain. The domains are
// fixed when the program is configured, so these texts are put together at compile time; the
// code that shows them and the translation table both use these very constants, so the
// lookup keys match byte for byte.

#include <string_view>

#include "build_config.hpp"

namespace quiravel {

// "<domain> non risponde in questo momento."
inline constexpr std::string_view service_not_responding_text =
    QUIRAVEL_SERVICE_DOMAIN_TEXT " non risponde in questo momento.";

// "<domain> è fermo: {}" (filled with the service's own detail).
inline constexpr std::string_view service_down_text = QUIRAVEL_SERVICE_DOMAIN_TEXT " è fermo: {}";

// "Non riesco a raggiungere <domain>. Controlla la connessione a Internet."
inline constexpr std::string_view service_unreachable_text =
    "Non riesco a raggiungere " QUIRAVEL_SERVICE_DOMAIN_TEXT ". Controlla la connessione a Internet.";

// "Gli stessi dati che usi per entrare su <domain>." (the account card's hint).
inline constexpr std::string_view service_login_hint_text =
    "Gli stessi dati che usi per entrare su " QUIRAVEL_SERVICE_DOMAIN_TEXT ".";

// "Il file cty.dat di <country-file domain>, quello usato da molti programmi di log".
inline constexpr std::string_view country_file_source_text =
    "Il file cty.dat di " QUIRAVEL_COUNTRY_DOMAIN_TEXT ", quello usato da molti programmi di log";

}  // namespace quiravel
