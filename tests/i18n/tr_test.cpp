// The lookup and the template filling, across languages and threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "i18n/tr.hpp"
#include "i18n/translations.hpp"

namespace quiravel {
namespace {

Language language_byte(std::uint8_t v) { return static_cast<Language>(v); }

// Every test leaves Italian in force, as a fresh process has it.
class Tr : public ::testing::Test {
 protected:
  void TearDown() override { set_language(Language::Italian); }
};

TEST_F(Tr, LooksUpExactBytesInTheLanguageInForce) {
  const struct {
    Language lang;
    std::string_view in;
    std::string_view out;
  } rows[] = {
      {Language::English, "Tutti i file", "All files"},
      {Language::Spanish, "Tutti i file", "Todos los archivos"},
      {Language::English, "Tutti i file ", "Tutti i file "},
      {Language::English, "tutti i file", "tutti i file"},
      {Language::English, " ore", " hours"},
      {Language::English, "ore", "ore"},
      {Language::Spanish, "Testo che non c'è", "Testo che non c'è"},
      {Language::English, "", ""},
      {Language::Italian, "Tutti i file", "Tutti i file"},
      {language_byte(7), "Tutti i file", "Tutti i file"},
      {Language::None, "Tutti i file", "Tutti i file"},
  };
  for (const auto& r : rows) {
    set_language(r.lang);
    EXPECT_EQ(tr(r.in), r.out) << static_cast<int>(r.lang) << " " << r.in;
  }
}

TEST_F(Tr, UntranslatedTextIsTheCallersOwnBytes) {
  const std::string italian = "Tutti i file";
  set_language(Language::Italian);
  EXPECT_EQ(tr(italian).data(), italian.data());
  set_language(Language::English);
  const std::string unknown = "nessuna riga";
  EXPECT_EQ(tr(unknown).data(), unknown.data());
}

TEST_F(Tr, OnlyOneAndTwoAreLanguagesOtherThanItalian) {
  const struct {
    std::uint8_t stored;
    Language read;
  } rows[] = {{0, Language::Italian}, {1, Language::English}, {2, Language::Spanish},
              {3, Language::Italian}, {7, Language::Italian}, {255, Language::Italian}};
  for (const auto& r : rows) {
    set_language(language_byte(r.stored));
    EXPECT_EQ(current_language(), r.read) << int{r.stored};
  }
}

TEST_F(Tr, EveryRowTranslatesToItsOwnCells) {
  for (const TranslationRow& row : TRANSLATIONS) {
    set_language(Language::English);
    EXPECT_EQ(tr(row.it), row.en);
    set_language(Language::Spanish);
    EXPECT_EQ(tr(row.it), row.es);
    set_language(Language::Italian);
    EXPECT_EQ(tr(row.it), row.it);
  }
}

TEST_F(Tr, TrfFillsPlaceholdersFromLeftToRight) {
  // Each case builds its text only once its language is in force.
  const struct {
    Language lang;
    std::string (*fill)();
    std::string_view want;
  } rows[] = {
      // The template is translated first, as a whole; the arguments keep their order.
      {Language::Spanish, [] { return trf("{} min fa", 5); }, "hace 5 min"},
      {Language::English, [] { return trf("Orario diverso, {} h {}", 2, "05"); }, "Time differs, 2 h 05"},
      {Language::Italian, [] { return trf("Orario diverso, {} h {}", 2, "05"); }, "Orario diverso, 2 h 05"},
      // Missing arguments give nothing; the template's own spaces stay.
      {Language::Italian, [] { return trf("{} di {} {}", 3); }, "3 di  "},
      {Language::English, [] { return trf("{} di {} {}", 3); }, "3 of  "},
      {Language::Italian, [] { return trf("Versione {}"); }, "Versione "},
      // Extra arguments are ignored.
      {Language::Italian, [] { return trf("Versione {}", "1.0.0", "2.0.0"); }, "Versione 1.0.0"},
      {Language::English, [] { return trf("Tutti i file", 1, 2); }, "All files"},
      // An argument is copied as it is, even when it holds a placeholder.
      {Language::Italian, [] { return trf("Versione {}", "{}"); }, "Versione {}"},
      {Language::English, [] { return trf("Risposta inattesa da eQSL: {}", "{} {{", 9); },
       "Unexpected response from eQSL: {} {{"},
      // Only "{}" is special.
      {Language::Italian, [] { return trf("{{}}", 5); }, "{5}"},
      {Language::Italian, [] { return trf("a {{ b }} c", 5); }, "a {{ b }} c"},
      {Language::Italian, [] { return trf("{}{}", 1, 2); }, "12"},
      {Language::Italian, [] { return trf("{}{}", 1); }, "1"},
      {Language::Italian, [] { return trf("{", 1); }, "{"},
      {Language::Italian, [] { return trf(""); }, ""},
      // A template without a row is filled all the same, in Italian.
      {Language::English, [] { return trf("{} e {}", "io", "te"); }, "io e te"},
      // Integers in decimal, texts as they are.
      {Language::Italian,
       [] {
         return trf("{} {} {} {}", -12, std::numeric_limits<std::uint64_t>::max(), std::uint8_t{7},
                    std::string("W1AW"));
       },
       "-12 18446744073709551615 7 W1AW"},
      {Language::Italian, [] { return trf("[{}]", std::string_view("è")); }, "[è]"},
  };
  for (const auto& r : rows) {
    set_language(r.lang);
    EXPECT_EQ(r.fill(), r.want);
  }
}

#ifdef QUIRAVEL_I18N_TEST_HOOKS
// Italian never builds the lookup map; the first English or Spanish lookup does, once, even
// when several threads need it at the same moment. Run in a fresh process so that no earlier
// test has built the map already.
TEST(TrDeathTest, MapIsBuiltOnlyWhenALookupNeedsIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        set_language(Language::Italian);
        for (const TranslationRow& row : TRANSLATIONS) (void)tr(row.it);
        (void)trf("{} di {}", 1, 2);
        set_language(language_byte(7));
        (void)tr("Tutti i file");
        if (translation_map_built()) std::exit(1);

        set_language(Language::Spanish);
        std::atomic<int> ready{0};
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
          threads.emplace_back([&] {
            ready.fetch_add(1);
            while (ready.load() < 8) std::this_thread::yield();
            if (tr("Tutti i file") != "Todos los archivos") wrong.fetch_add(1);
          });
        for (std::thread& t : threads) t.join();
        std::exit(wrong.load() == 0 && translation_map_built() ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif

// The UI thread and the worker translate while the language changes: every answer is one of
// the row's three texts, and the sanitizer build finds no race.
TEST_F(Tr, ConcurrentLookupsWhileTheLanguageChanges) {
  const TranslationRow& row = TRANSLATIONS[0];
#ifdef QUIRAVEL_I18N_TEST_HOOKS
  start_recording_missing_translations();
#endif
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::atomic<int> lookups{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i)
    readers.emplace_back([&] {
      while (!stop.load()) {
        lookups.fetch_add(1);
        const std::string_view t = tr(row.it);
        if (t != row.it && t != row.en && t != row.es) wrong.fetch_add(1);
        const std::string filled = trf("{} min fa", 3);
        if (filled != "3 min fa" && filled != "3 min ago" && filled != "hace 3 min") wrong.fetch_add(1);
        (void)tr("senza riga nella tabella");
      }
    });
  const std::uint8_t cycle[] = {1, 2, 0, 7, 2, 255, 1};
  for (std::size_t round = 0; lookups.load() < 20000; ++round) {
    set_language(language_byte(cycle[round % 7]));
    std::this_thread::yield();
  }
  set_language(Language::English);
  (void)tr("senza riga nella tabella");
  stop.store(true);
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(wrong.load(), 0);
#ifdef QUIRAVEL_I18N_TEST_HOOKS
  stop_recording_missing_translations();
  EXPECT_EQ(missing_translations(), std::vector<std::string>{"senza riga nella tabella"});
#endif
}

#ifdef QUIRAVEL_I18N_TEST_HOOKS
TEST_F(Tr, RecordsTextsWithoutARowWhileEnglishOrSpanishIsInForce) {
  set_language(Language::English);
  (void)tr("prima della registrazione");
  start_recording_missing_translations();
  (void)tr("Tutti i file");  // has its row
  (void)tr("zz non c'è");
  (void)trf("{} sconosciuto {}", 1, 2);  // the template is what is missing
  (void)tr("zz non c'è");  // recorded once
  (void)tr("");            // nothing to translate: not recorded
  set_language(Language::Italian);
  (void)tr("solo in italiano");  // Italian looks nothing up
  set_language(Language::Spanish);
  (void)tr("b manca");
  EXPECT_EQ(missing_translations(),
            (std::vector<std::string>{"b manca", "zz non c'è", "{} sconosciuto {}"}));
  stop_recording_missing_translations();
  (void)tr("dopo la fine");
  EXPECT_EQ(missing_translations().size(), 3u);
  start_recording_missing_translations();  // a new recording starts empty
  EXPECT_TRUE(missing_translations().empty());
  stop_recording_missing_translations();
}
#endif

}  // namespace
}  // namespace quiravel
