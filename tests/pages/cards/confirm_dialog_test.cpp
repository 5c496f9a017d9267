// The confirm-and-send dialog's rules: its counts, title, check sentence and send button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/cards/confirm_dialog.hpp"

namespace quiravel {
namespace {

UploadItem item(bool with_key, bool from_card) {
  UploadItem it;
  it.qso.call = "F5AA";
  if (with_key) it.key = "F5AA|202405011000|20m|SSB";
  it.from_card = from_card;
  return it;
}

TEST(ConfirmDialogRules, TitleCheckSentenceAndSendFollowTheItems) {
  const struct {
    std::vector<UploadItem> items;
    const char* title;
    const char* check;  // empty: no check box
  } cases[] = {
      {{item(true, false)}, "Confermare 1 eQSL?", ""},
      {{item(false, false), item(false, false), item(false, false)}, "Inviare 3 QSO a eQSL?", ""},
      // one item that confirms a card makes the whole list a confirmation
      {{item(false, false), item(true, true)}, "Confermare 2 eQSL?",
       "Una non coincide con il mio log: l'ho controllata, il collegamento è vero."},
      {{item(true, true), item(true, true), item(true, false)}, "Confermare 3 eQSL?",
       "2 non coincidono con il mio log: le ho controllate, i collegamenti sono veri."},
  };
  for (const auto& c : cases) {
    const ConfirmCounts counts = count_confirm_items(c.items);
    EXPECT_EQ(confirm_title(counts), c.title);
    EXPECT_EQ(confirm_check_text(counts.from_card), c.check) << c.title;
    const bool needs_check = *c.check != '\0';
    EXPECT_EQ(confirm_can_send(counts, false), !needs_check) << c.title;
    EXPECT_TRUE(confirm_can_send(counts, true)) << c.title;
  }
}

}  // namespace
}  // namespace quiravel
