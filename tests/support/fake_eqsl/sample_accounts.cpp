/*
 * Builds the fixed accounts a fake server can be loaded with. One helper expands the fields that
 * tell cards apart into a full card; the account list is assembled from such cards, then single
 * cards get the details the helper does not take. Nothing is shared between calls, so a caller
 * owns what it receives.
 */
#include "sample_accounts.hpp"

namespace quiravel::fake {

InboxCard inbox_card(std::string call, std::string qso_date, std::string time_on, std::string band,
                     std::string mode, std::string submode, std::string received, Picture picture) {
  InboxCard c;
  c.call = std::move(call);
  c.qso_date = std::move(qso_date);
  c.time_on = std::move(time_on);
  c.band = std::move(band);
  c.mode = std::move(mode);
  c.submode = std::move(submode);
  c.received = std::move(received);
  c.picture = picture;
  // Reads c.mode because the parameter has been moved from by now. The submode plays no part: MFSK
  // with FT4 gives "-12", and so do FM and RTTY.
  c.rst_sent = c.mode == "SSB" ? "59" : c.mode == "CW" ? "599" : "-12";
  return c;
}

std::vector<Account> sample_accounts() {
  Account main;
  main.call = "N0CALL";
  main.password = "segreta";
  main.inbox = {
      inbox_card("DL1ABC", "20231105", "1228", "40M", "MFSK", "FT4", "202401200830", Picture::Jpeg),
      inbox_card("JA1ZZZ", "20231112", "0715", "20M", "SSB", "USB", "202401210910", Picture::Png),
      inbox_card("I2XYZ", "20231201", "1900", "80M", "CW", "", "202401221015", Picture::Gif),
      inbox_card("9A/N0CALL", "20240305", "1407", "20M", "SSB", "", "202403061200", Picture::Jpeg),
      inbox_card("EA3QRP", "20240310", "2210", "30M", "MFSK", "JS8", "202403110700", Picture::Rejected),
      inbox_card("VK2AAA", "20240402", "0633", "15M", "FT8", "", "202404030815", Picture::NoGraphic),
      inbox_card("G4SWL", "20240415", "1830", "40M", "SSB", "LSB", "202404161000", Picture::Jpeg),
      inbox_card("KB0SAT", "20240501", "1745", "2M", "FM", "", "202405020900", Picture::Png),
      inbox_card("OE5DX", "20240520", "1102", "17M", "RTTY", "", "202405210600", Picture::NotAnImage),
      inbox_card("F5ABC", "20240601", "0900", "10M", "PSK", "PSK31", "202406020730", Picture::Jpeg),
      inbox_card("SP9AA", "20240615", "1515", "6M", "FT8", "", "202406160845", Picture::Gif),
      inbox_card("HB9ZZ", "20240701", "2000", "160M", "CW", "", "202407021120", Picture::Jpeg),
  };
  // Cards are picked by position from here on, so inserting or reordering cards above moves these
  // details to other cards; append new ones at the end.
  main.inbox[0].ag = true;
  main.inbox[0].grid = "JO62qm";
  main.inbox[0].qslmsg = "Tnx for the FT4 QSO, 73";
  // The ō is not ASCII, which makes this the card for the QSLMSG_INTL case.
  main.inbox[1].qslmsg = "Arigatō, 73 de Tokyo";
  main.inbox[2].unconfirmed = false;
  main.inbox[3].unconfirmed = false;
  main.inbox[6].swl = true;
  main.inbox[6].qslmsg = "SWL report, heard you at 59";
  main.inbox[7].prop_mode = "SAT";
  main.inbox[7].sat_name = "SO-50";
  main.inbox[7].grid = "EN34";
  main.inbox[9].ag = true;
  // The same contacts as inbox[2] and inbox[3], the two cards marked as confirmed.
  main.outbox = {
      {"I2XYZ", "20231201", "1900", "80M", "CW", "", "599"},
      {"9A/N0CALL", "20240305", "1407", "20M", "SSB", "", "59"},
  };

  Account home;
  home.call = "IZ0ZZZ";
  home.password = "segreta";
  home.nick = "Casa";
  home.inbox = {inbox_card("DL1ABC", "20240110", "1010", "20M", "CW", "", "202401110900", Picture::Jpeg)};
  // The copy keeps call and password, so only the nickname separates the two accounts.
  Account portable = home;
  portable.nick = "Portatile";
  portable.inbox = {inbox_card("OK1XYZ", "20240211", "1111", "40M", "SSB", "", "202402120900", Picture::Png)};

  return {main, home, portable};
}

}  // namespace quiravel::fake
