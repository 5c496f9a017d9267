// Checks that keep the translation table honest: its keys, its cells and the rows whose
// English and Spanish texts are fixed.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "build_config.hpp"
#include "i18n/domain_texts.hpp"
#include "i18n/translations.hpp"

namespace quiravel {
namespace {

// Works in place from left to right. Each search resumes after the text just put in, so a
// replacement that itself contains `from` is not expanded again. `from` must not be empty: an
// empty text is found at every position, and the loop would not end.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
}

// tests/data/i18n/italian_keys.txt: one key per line between double quotes; "#" lines are
// comments; @SERVICE_DOMAIN@ and @COUNTRY_DOMAIN@ stand for the configured domains.
std::vector<std::string> committed_keys() {
  // Binary mode hands over the bytes as they are stored, so a key is compared byte for byte. It
  // also means a CRLF file keeps its '\r', which the loop takes off.
  std::ifstream in(QUIRAVEL_TEST_DATA "/i18n/italian_keys.txt", std::ios::binary);
  // A fatal ASSERT cannot be used in a function that returns a value. With the file absent the
  // list stays empty, and the size check in the calling test is what stops it.
  EXPECT_TRUE(in) << "italian_keys.txt not found";
  std::vector<std::string> keys;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    // The quotes make the spaces at the edges of a key visible, as in " ore". The check does not
    // stop the loop: a line of a single character fails here, then size() - 2 wraps around and
    // substr from position 1 gives an empty key instead of throwing.
    EXPECT_TRUE(line.size() >= 2 && line.front() == '"' && line.back() == '"') << line;
    std::string key = line.substr(1, line.size() - 2);
    // Done after the quotes are off and before the comparison, so one committed list serves
    // whatever domains the build is configured with.
    replace_all(key, "@SERVICE_DOMAIN@", build::service_domain);
    replace_all(key, "@COUNTRY_DOMAIN@", build::country_domain);
    keys.push_back(std::move(key));
  }
  return keys;
}

// Occurrences do not overlap, since the search moves on by the two characters just matched: "{}{}"
// counts 2 and "{{}}" counts 1, the inner pair.
std::size_t count_placeholders(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t p = s.find("{}"); p != std::string_view::npos; p = s.find("{}", p + 2)) ++n;
  return n;
}

// A text made only of spaces counts its whole length, and an empty one gives 0. Only the plain
// space counts, not a tab or a no-break space.
std::size_t leading_spaces(std::string_view s) {
  const std::size_t p = s.find_first_not_of(' ');
  return p == std::string_view::npos ? s.size() : p;
}

// For " hours " the size is 7 and the last other character is at 5, so 7 - 1 - 5 gives 1. A text
// of spaces alone gives its whole length, as in leading_spaces.
std::size_t trailing_spaces(std::string_view s) {
  const std::size_t p = s.find_last_not_of(' ');
  return p == std::string_view::npos ? s.size() : s.size() - 1 - p;
}

// Scans the table itself instead of calling tr(), so the result does not depend on the language in
// force and a missing row shows as nullptr rather than as the Italian text handed back. Bytes must
// match exactly, edge spaces included.
const TranslationRow* find_row(std::string_view it) {
  for (const TranslationRow& row : TRANSLATIONS)
    if (row.it == it) return &row;
  return nullptr;
}

TEST(TranslationTable, ItalianColumnIsTheCommittedKeyList) {
  const std::vector<std::string> keys = committed_keys();
  // Fatal because the loop below uses the index of one list on the other: with a table shorter
  // than the key list it would read past the end. Order counts too, so a row that has merely moved
  // fails from that position on.
  ASSERT_EQ(keys.size(), TRANSLATIONS.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(TRANSLATIONS[i].it, keys[i]) << "row " << i + 1;
}

TEST(TranslationTable, CellsAreCompleteAndConsistent) {
  // Holds views of the table's keys, not copies; the table outlives the test. insert() reports
  // false in `second` when an equal key came earlier.
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < TRANSLATIONS.size(); ++i) {
    const TranslationRow& row = TRANSLATIONS[i];
    // The checks inside do not stop the loop, so the trace tells which row each failure belongs
    // to. Rows are counted from 1, as in the key list test.
    SCOPED_TRACE("row " + std::to_string(i + 1) + ": " + std::string(row.it));
    EXPECT_TRUE(seen.insert(row.it).second) << "duplicate key";
    for (const std::string_view text : {row.it, row.en, row.es}) EXPECT_FALSE(text.empty());
    // Arguments are filled in by position, so a translation with one "{}" fewer would silently
    // drop a value and one with more would leave a gap. Edge spaces belong to the text as well: "
    // ore" has one in front, and so must " hours" and " horas".
    for (const std::string_view text : {row.en, row.es}) {
      EXPECT_EQ(count_placeholders(text), count_placeholders(row.it)) << text;
      EXPECT_EQ(leading_spaces(text), leading_spaces(row.it)) << text;
      EXPECT_EQ(trailing_spaces(text), trailing_spaces(row.it)) << text;
    }
  }
}

// A translation equal to its Italian text is either a term that stays as it is or a word the
// two languages share; anything else is a row left untranslated.
TEST(TranslationTable, OnlyKnownTextsStayItalian) {
  // One list for each language, because a word shared with Spanish need not be shared with
  // English: "Pausa" may stay as it is in the Spanish column, but in the English one it would be a
  // row left untranslated.
  const std::set<std::string_view> same_in_english = {"Esc", "eQSL", "QSO", "SWL", "QSO (UTC)",
                                                      "Satellite", "Password"};
  const std::set<std::string_view> same_in_spanish = {"Esc",  "eQSL",  "QSO",  "SWL",
                                                      "QSO (UTC)", "solo SWL", "Pausa", "Banda",
                                                      "Modo", "Banda o modo"};
  for (const TranslationRow& row : TRANSLATIONS) {
    // The check goes one way. An equal cell must be on the list, while a listed text whose cell
    // differs passes unnoticed.
    if (row.en == row.it) {
      EXPECT_TRUE(same_in_english.contains(row.it)) << row.it;
    }
    if (row.es == row.it) {
      EXPECT_TRUE(same_in_spanish.contains(row.it)) << row.it;
    }
  }
}

TEST(TranslationTable, FixedRowsAreVerbatim) {
  // Each row gives the Italian key, the English text and the Spanish text, in the field order of
  // TranslationRow. Changing one of these cells in the table means changing it here too.
  const TranslationRow fixed[] = {
      {"eQSL non ha accettato nominativo o password. Controllali in Impostazioni.",
       "eQSL did not accept the callsign or password. Check them in Settings.",
       "eQSL no aceptó el indicativo o la contraseña. Revísalos en Ajustes."},
      {"Invio {} QSO a eQSL", "Sending {} QSOs to eQSL", "Enviando {} QSO a eQSL"},
      {" {} in coda per l'immagine.", " {} queued for the image.", " {} en cola para la imagen."},
      {"{} La prossima parte tra {} min.", "{} The next one starts in {} min.",
       "{} La siguiente empieza en {} min."},
      {" ore", " hours", " horas"},
      {"Il programma è già aperto. Cerca la sua finestra nella barra delle applicazioni.",
       "The program is already open. Look for its window in the taskbar.",
       "El programa ya está abierto. Busca su ventana en la barra de tareas."},
      {"Non riesco ad aprire la finestra: {}", "Cannot open the window: {}",
       "No puedo abrir la ventana: {}"},
      {"Tutti i file", "All files", "Todos los archivos"},
      {"Log importato: {} QSO letti, {} nuovi.", "Log imported: {} QSOs read, {} new.",
       "Log importado: {} QSO leídos, {} nuevos."},
      {"Invio in corso…", "Sending…", "Enviando…"},
      {"Automatica ({})", "Automatic ({})", "Automático ({})"},
      {"{} min fa", "{} min ago", "hace {} min"},
      {"Orario diverso, {} h {}", "Time differs, {} h {}", "Hora distinta, {} h {}"},
      {"ESEMPIO", "SAMPLE", "EJEMPLO"},
      {"{} ha ascoltato il tuo segnale il {} alle {} UTC, {} {}{}.",
       "{} heard your signal on {} at {} UTC, {} {}{}.",
       "{} escuchó tu señal el {} a las {} UTC, {} {}{}."},
      {"{} di {} {}", "{} of {} {}", "{} de {} {}"},
      {"Riprende alle {}:00", "Resumes at {}:00", "Reanuda a las {}:00"},
      {"Prima le più vecchie", "Oldest first", "Primero las más antiguas"},
      {"Esc", "Esc", "Esc"},
      {"eQSL", "eQSL", "eQSL"},
      {"QSO", "QSO", "QSO"},
      {"SWL", "SWL", "SWL"},
      {"QSO (UTC)", "QSO (UTC)", "QSO (UTC)"},
  };
  for (const TranslationRow& want : fixed) {
    const TranslationRow* row = find_row(want.it);
    // Fatal, since the next two lines read through the pointer. A wrong cell does not stop the
    // test, so one run can report several of them.
    ASSERT_NE(row, nullptr) << want.it;
    EXPECT_EQ(row->en, want.en) << want.it;
    EXPECT_EQ(row->es, want.es) << want.it;
  }
  // Fixed in part: the navigation panel sizes "No account" by its length, and the settings
  // page is named the same wherever a text points to it.
  const TranslationRow* no_account = find_row("Nessun account");
  ASSERT_NE(no_account, nullptr);
  EXPECT_EQ(no_account->en, "No account");
  const TranslationRow* settings = find_row("Impostazioni");
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->en, "Settings");
  EXPECT_EQ(settings->es, "Ajustes");
}

// A text that sends the user to a page or a button must use the words the user will find on
// that page or button, in every language.
TEST(TranslationTable, TextsNamingAPageOrButtonUseItsOwnTranslation) {
  // Both members are Italian keys: the text that mentions a place, and the label of that place.
  // The wording to compare is then taken from the table, so renaming a label in one language fails
  // here until the texts that mention it follow.
  const struct {
    std::string_view naming;
    std::string_view label;
  } pairs[] = {
      {"eQSL non ha accettato nominativo o password. Controllali in Impostazioni.", "Impostazioni"},
      {"Prima inserisci account e password in Impostazioni", "Impostazioni"},
      {"Impostazioni, Tempi delle immagini", "Impostazioni"},
      {"Apri impostazioni", "Impostazioni"},
      {"Apri Rapporti SWL", "Rapporti SWL"},
      {"Importa il tuo log dalla pagina Il mio log: così vedi subito se il collegamento è giusto.",
       "Il mio log"},
      {"La coda è vuota. Avvia lo scaricamento automatico, oppure scegli le cartoline dalla Posta "
       "in arrivo.",
       "Posta in arrivo"},
      {"Vai a Scarica immagini", "Scarica immagini"},
      {"Li metti da parte: restano nel gruppo Ignorati e puoi riprenderli quando vuoi", "Ignorati"},
      {"Servono QSO mai inviati, e prima va letto l'outbox da eQSL", "Leggi outbox da eQSL"},
  };
  for (const auto& p : pairs) {
    const TranslationRow* naming = find_row(p.naming);
    const TranslationRow* label = find_row(p.label);
    ASSERT_NE(naming, nullptr) << p.naming;
    ASSERT_NE(label, nullptr) << p.label;
    // The search respects capitals, and looks at the translated cells only. "Apri impostazioni"
    // has a small i in Italian, yet with the label fixed as "Settings" its English cell must
    // contain "Settings" with the capital.
    EXPECT_NE(naming->en.find(label->en), std::string_view::npos) << naming->en;
    EXPECT_NE(naming->es.find(label->es), std::string_view::npos) << naming->es;
  }
}

TEST(TranslationTable, DomainTextsAreKeysAndCarryTheDomainInEveryLanguage) {
  const std::string service = build::service_domain;
  const std::string country = build::country_domain;
  // The Italian is put together here from the configured domain, apart from the constant under
  // test. `domain` is a reference, so `service` and `country` must live as long as the rows.
  const struct {
    std::string_view constant;
    std::string italian;
    const std::string& domain;
  } rows[] = {
      {service_not_responding_text, service + " non risponde in questo momento.", service},
      {service_down_text, service + " è fermo: {}", service},
      {service_unreachable_text,
       "Non riesco a raggiungere " + service + ". Controlla la connessione a Internet.", service},
      {service_login_hint_text, "Gli stessi dati che usi per entrare su " + service + ".", service},
      {country_file_source_text,
       "Il file cty.dat di " + country + ", quello usato da molti programmi di log", country},
  };
  for (const auto& r : rows) {
    // Compares the constant with the sentence built above. The lookup that follows then uses the
    // constant as its key, because a text that differs from its row by one byte would be shown in
    // Italian in every language.
    EXPECT_EQ(r.constant, r.italian);
    const TranslationRow* row = find_row(r.constant);
    ASSERT_NE(row, nullptr) << r.constant;
    EXPECT_NE(row->en.find(r.domain), std::string_view::npos) << row->en;
    EXPECT_NE(row->es.find(r.domain), std::string_view::npos) << row->es;
  }
}

}  // namespace
}  // namespace quiravel
