// The log page in headless frames: an ADIF file imported through the file dialog, never-sent
// contacts ticked and sent through the confirm dialog into the upload queue, the export's
// bytes, the header tick box under a search, sorting and the empty states.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app_harness.hpp"
#include "test_files/temp_dir.hpp"

namespace quiravel {
namespace {

using testing::AppHarness;
using testing::click_tick_box;
using testing::drawn_rows;

// Log entries a day apart from 2024-05-01 (`in_outbox` for the listed ones), the outbox read
// once, on the log page.
void open_log(AppHarness& h, const std::vector<std::string>& calls, const std::vector<bool>& in_outbox) {
  h.with_state([&](Locked& state) {
    AccountData& data = state->account_data.edit();
    for (std::size_t i = 0; i < calls.size(); ++i) {
      // The offset is in minutes, so 1440 puts each contact one day after the previous one and the
      // last call given is the newest.
      LogEntry e = testing::log_entry(calls[i], static_cast<unsigned>(i) * 1440);
      // Reports count down from "59", so index 2 gets "57". This gives every row a different
      // report to sort by, and holds for at most ten calls.
      e.qso.rst_sent = "5" + std::to_string(9 - i);
      // Read by the same index as the calls, so both lists must have the same length.
      e.in_outbox = in_outbox[i];
      data.log.push_back(e);
    }
    // Sending is refused until the outbox has been read, so the time is set here and a test of
    // that refusal has to reset it afterwards.
    data.last_outbox = h.clocks->utc_now();
    ++state->data_version;
    return 0;
  });
  h.app.go_to_page(Page::LogPage);
  h.driver.step(2);
}

// The index is the place in the stored log, not on screen: 0 is the oldest contact, which the
// default order draws last.
std::string log_key(AppHarness& h, std::size_t i) {
  return h.with_state([&](Locked& state) { return qso_match_key(state->account_data->log[i].qso); });
}

std::string read_file(const std::filesystem::path& p) {
  // Binary mode keeps the CRLF line ends as written, so the export tests compare exact bytes. A
  // file that cannot be opened reads as an empty string and fails the comparison there.
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LogPage, ImportedFileShowsItsContactsAsNeverSent) {
  AppHarness h;
  h.app.go_to_page(Page::LogPage);
  h.driver.step();
  EXPECT_TRUE(h.driver.widgets().find_label("Leggi outbox da eQSL"));
  EXPECT_FALSE(h.driver.widgets().find_label("Tutti  0"));  // an empty log: the import card only
  EXPECT_FALSE(h.driver.widgets().find_label("Esporta…"));

  // As a logging program writes it: a header, fields in any letter case, extra fields, a
  // record without a call that cannot be used, line breaks inside records.
  const testing::TempDir dir;
  // Four records, of which the one without a call is neither shown nor counted as read. The others
  // mix six and four digit times, upper and lower case names, and a mode given through a submode.
  const auto file = dir.write("stazione.adi",
                              "Log esportato\n<adif_ver:5>3.1.4\n<programid:6>Logger\n<EOH>\n"
                              "<CALL:6>IK2ABC <QSO_DATE:8>20240501 <TIME_ON:6>101500 <BAND:3>20M\n"
                              "<MODE:3>SSB <RST_SENT:2>59 <RST_RCVD:2>57 <NAME:5>Mario <EOR>\n"
                              "<call:5>F5XYZ <qso_date:8>20240502 <time_on:4>0900 <band:3>40m <mode:4>MFSK "
                              "<submode:3>FT8 <rst_sent:3>-10 <eor>\n"
                              "<QSO_DATE:8>20240503 <TIME_ON:4>0900 <BAND:3>40m <MODE:2>CW <EOR>\n"
                              "<CALL:5>G4BBB <QSO_DATE:8>20240503 <TIME_ON:4>1200 <BAND:2>6m <MODE:2>CW "
                              "<RST_SENT:3>599 <EOR>\n");
  // The answer is handed to the fake dialog before the click, because the dialog is asked during
  // the frames that follow.
  h.dialogs.choose(file);
  ASSERT_TRUE(h.driver.click("Importa file ADIF…"));
  h.driver.step(2);
  // The file runs from oldest to newest, the table the other way round.
  EXPECT_EQ(drawn_rows(h), (std::vector<std::string>{"G4BBB", "F5XYZ", "IK2ABC"}));
  EXPECT_TRUE(h.driver.widgets().find_label("Tutti  3"));
  EXPECT_TRUE(h.driver.widgets().find_label("Mai inviati  3"));
  // "Mai inviato" is the badge on each row, while "Mai inviati  3" above is the chip with its
  // count.
  EXPECT_EQ(h.driver.widgets().all_with_label("Mai inviato").size(), 3U);
  h.with_state([&](Locked& state) {
    EXPECT_EQ(state->status_line->text, "Log importato: 3 QSO letti, 3 nuovi.");
    // Imported contacts exist only in memory until the archive is saved, so the import has to mark
    // it dirty.
    EXPECT_TRUE(state->archive_dirty);
    return 0;
  });

  // The same file again adds nothing.
  h.dialogs.choose(file);
  ASSERT_TRUE(h.driver.click("Importa file ADIF…"));
  h.driver.step(2);
  EXPECT_EQ(drawn_rows(h).size(), 3U);
  h.with_state([&](Locked& state) {
    // All three contacts are read again, but each matches one already in the log, so none is new.
    EXPECT_EQ(state->status_line->text, "Log importato: 3 QSO letti, 0 nuovi.");
    return 0;
  });
}

TEST(LogPage, NeverSentContactsGoThroughTheDialogIntoTheUploadQueue) {
  AppHarness h;
  // The first and last calls are in the outbox, which leaves IK1BB and IK2CC as the never sent
  // ones.
  open_log(h, {"IK0AA", "IK1BB", "IK2CC", "IK3DD"}, {true, false, false, true});
  EXPECT_FALSE(h.driver.widgets().find_label("Invia a eQSL (0)…"));  // "Tutti" with nothing ticked
  ASSERT_TRUE(h.driver.click("Mai inviati  2"));
  h.driver.step();
  ASSERT_TRUE(h.driver.widgets().find_label("Invia a eQSL (2)…"));
  EXPECT_TRUE(h.driver.widget("Invia a eQSL (2)…").enabled);
  ASSERT_TRUE(h.driver.click("Invia a eQSL (2)…"));
  h.driver.step();
  ASSERT_TRUE(h.app.confirm_items);
  ASSERT_EQ(h.app.confirm_items->size(), 2U);
  EXPECT_EQ((*h.app.confirm_items)[0].qso.call, "IK2CC");  // the display order: newest first
  // IK2CC has index 2, so its report is "5" followed by 9 - 2.
  EXPECT_EQ((*h.app.confirm_items)[0].qso.rst_sent, "57");
  // These items come from the log and not from a received card, so they carry no card key.
  EXPECT_FALSE((*h.app.confirm_items)[0].key);
  EXPECT_FALSE((*h.app.confirm_items)[0].from_card);
  // Without a count, this label belongs to the dialog's button; the page's own button reads "Invia
  // a eQSL (2)…".
  ASSERT_TRUE(h.driver.click("Invia a eQSL"));
  h.driver.step();
  EXPECT_FALSE(h.app.confirm_items);
  h.with_state([&](Locked& state) {
    EXPECT_EQ(state->upload_queue.size(), 2U);
    // The queue keeps the order the dialog showed, so the newest contact is at the front.
    EXPECT_EQ(state->upload_queue.front().qso.call, "IK2CC");
    EXPECT_EQ(state->upload_queue.back().qso.call, "IK1BB");
    EXPECT_FALSE(state->upload_queue.front().key);
    EXPECT_EQ(state->status_line->text, "Invio in corso…");
    return 0;
  });

  // On "Tutti", a ticked row that was never sent is the send list; one already sent is not.
  ASSERT_TRUE(h.driver.click("Tutti  4"));
  h.driver.step();
  // Index 1 was never sent and index 3 is in the outbox, so two ticks give a count of one and only
  // IK1BB reaches the dialog.
  ASSERT_TRUE(click_tick_box(h, log_key(h, 1)));
  ASSERT_TRUE(click_tick_box(h, log_key(h, 3)));
  h.driver.step();
  EXPECT_TRUE(h.driver.widgets().find_label("Invia a eQSL (1)…"));
  ASSERT_TRUE(h.driver.click("Invia a eQSL (1)…"));
  h.driver.step();
  ASSERT_TRUE(h.app.confirm_items);
  ASSERT_EQ(h.app.confirm_items->size(), 1U);
  EXPECT_EQ((*h.app.confirm_items)[0].qso.call, "IK1BB");
}

TEST(LogPage, SendWaitsForTheFirstOutboxRead) {
  AppHarness h;
  open_log(h, {"IK0AA"}, {false});
  h.with_state([&](Locked& state) {
    // Undoes the read time that open_log sets, leaving a contact that looks never sent but cannot
    // be checked against the outbox yet.
    state->account_data.edit().last_outbox.reset();
    return 0;
  });
  ASSERT_TRUE(h.driver.click("Mai inviati  1"));
  h.driver.step();
  const WidgetRecord& send = h.driver.widget("Invia a eQSL (1)…");
  EXPECT_FALSE(send.enabled);
  EXPECT_EQ(send.hover_text, "Servono QSO mai inviati, e prima va letto l'outbox da eQSL");
  ASSERT_TRUE(h.driver.click("Leggi outbox da eQSL"));
  h.driver.step();
  // The click only raises a request flag; while it is up, the button stays disabled so that a
  // second read cannot be asked for.
  EXPECT_TRUE(h.with_state([](Locked& state) { return state->outbox_requested; }));
  EXPECT_FALSE(h.driver.widget("Leggi outbox da eQSL").enabled);
}

TEST(LogPage, ExportWritesTheTickedVisibleRows) {
  AppHarness h;
  open_log(h, {"IK0AA", "IK1BB", "IK2CC"}, {false, false, true});
  h.with_state([&](Locked& state) {
    // The message is put on one contact only, so the expected bytes show both forms: IK1BB has a
    // QSLMSG field, and IK0AA leaves it out rather than writing it empty.
    state->account_data.edit().log[1].qso.msg = "Grazie";
    return 0;
  });
  const testing::TempDir dir;
  const std::string header = "Esportazione QSO\r\n<ADIF_VER:5>3.1.4 <PROGRAMID:8>Quiravel <EOH>\r\n";
  // Each number in a tag is the length of its value, as with "IK0AA" and 5, so changing a value
  // here means changing its length too.
  const std::string ik0 = "<CALL:5>IK0AA <QSO_DATE:8>20240501 <TIME_ON:4>0000 <BAND:3>20M <MODE:3>SSB "
                          "<RST_SENT:2>59 <EOR>\r\n";
  const std::string ik1 = "<CALL:5>IK1BB <QSO_DATE:8>20240502 <TIME_ON:4>0000 <BAND:3>20M <MODE:3>SSB "
                          "<RST_SENT:2>58 <QSLMSG:6>Grazie <EOR>\r\n";

  ASSERT_TRUE(click_tick_box(h, log_key(h, 0)));
  ASSERT_TRUE(click_tick_box(h, log_key(h, 1)));
  h.dialogs.choose(dir / "uno.adi");
  ASSERT_TRUE(h.driver.click("Esporta…"));
  h.driver.step(2);
  // IK0AA was ticked first but comes last, because rows are written in display order. IK2CC is not
  // ticked and stays out.
  EXPECT_EQ(read_file(dir / "uno.adi"), header + ik1 + ik0);  // display order, newest first
  const auto asked = h.dialogs.requests();
  ASSERT_FALSE(asked.empty());
  // get_if gives null when the last request was of another kind, so this also checks that a save
  // dialog was asked for.
  const auto* save = std::get_if<SaveFileRequest>(&asked.back());
  ASSERT_TRUE(save);
  EXPECT_EQ(save->proposed_name, "log.adi");

  // Nothing visible: the header alone.
  h.app.search = "nessuno";
  h.driver.step(2);
  // The chip still counts the whole log although the search hides every row.
  EXPECT_TRUE(h.driver.widgets().find_label("Tutti  3"));
  h.dialogs.choose(dir / "vuoto.adi");
  ASSERT_TRUE(h.driver.click("Esporta…"));
  h.driver.step(2);
  EXPECT_EQ(read_file(dir / "vuoto.adi"), header);
}

TEST(LogPage, HeaderBoxTicksTheVisibleRowsOnly) {
  AppHarness h;
  open_log(h, {"IK0AA", "IK1BB", "DL2CC"}, {false, false, false});
  h.app.search = "IK";
  h.driver.step(2);
  ASSERT_TRUE(h.driver.click_name("Scegli tutti"));
  h.driver.step();
  // DL2CC is hidden by the search, so the header box leaves it unticked and still shows as
  // checked, since all the visible rows are ticked.
  EXPECT_EQ(h.app.chosen_rows, (KeySet{log_key(h, 0), log_key(h, 1)}));
  EXPECT_TRUE(*h.driver.widget_named("Scegli tutti").checked);
  EXPECT_TRUE(h.driver.widgets().find_label("Invia a eQSL (2)…"));

  // A search that hides a ticked row drops it; the box follows the rows still visible.
  h.app.search = "IK1";
  h.driver.step(2);
  // "IK1" hides IK0AA, whose tick must go with it, or a row no longer on screen could be sent or
  // exported.
  EXPECT_EQ(h.app.chosen_rows, (KeySet{log_key(h, 1)}));
  EXPECT_TRUE(*h.driver.widget_named("Scegli tutti").checked);
  // The box is checked at this point, so the click clears the ticks instead of setting them.
  ASSERT_TRUE(h.driver.click_name("Scegli tutti"));
  h.driver.step();
  EXPECT_TRUE(h.app.chosen_rows.empty());
  EXPECT_FALSE(*h.driver.widget_named("Scegli tutti").checked);
}

TEST(LogPage, HeadersSortAndEmptyGroups) {
  AppHarness h;
  open_log(h, {"IK0AA", "IK1BB", "IK2CC"}, {true, false, true});
  EXPECT_EQ(drawn_rows(h), (std::vector<std::string>{"IK2CC", "IK1BB", "IK0AA"}));
  ASSERT_TRUE(h.driver.click("Rapporto"));  // first click: descending, "59" before "58"
  h.driver.step();
  // The reports are "59", "58" and "57" in call order, so descending reports put IK0AA first.
  EXPECT_EQ(drawn_rows(h), (std::vector<std::string>{"IK0AA", "IK1BB", "IK2CC"}));
  ASSERT_TRUE(h.driver.click("Nominativo"));  // first click: ascending
  h.driver.step();
  EXPECT_EQ(drawn_rows(h), (std::vector<std::string>{"IK0AA", "IK1BB", "IK2CC"}));
  ASSERT_TRUE(h.driver.click("Nominativo"));
  h.driver.step();
  // Ascending calls gave the same order as descending reports, so it is this second click,
  // reversing the rows, that tells the two sorts apart.
  EXPECT_EQ(drawn_rows(h), (std::vector<std::string>{"IK2CC", "IK1BB", "IK0AA"}));

  // Two contacts are in the outbox, but being sent does not make them confirmed, so this group is
  // empty.
  ASSERT_TRUE(h.driver.click("Confermati  0"));
  h.driver.step();
  EXPECT_TRUE(drawn_rows(h).empty());
  // A widget without a checked state counts as not selected here.
  EXPECT_TRUE(h.driver.widget("Confermati  0").checked.value_or(false));
  EXPECT_TRUE(h.driver.widgets().find_label("Esporta…"));  // chips and toolbar stay
}

}  // namespace
}  // namespace quiravel
