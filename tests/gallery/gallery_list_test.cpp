// Which cards the gallery shows and in what order: the three groups, the search words and the
// newest-first order that keeps equal times in card order; and the cached lists following the
// data version, the chip and the search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gallery/gallery_body.hpp"
#include "gallery/gallery_list.hpp"
#include "test_records/qso.hpp"

namespace quiravel {
namespace {

Card card(std::string call, unsigned day, Status status, const char* image, std::string band = "20m",
          std::string mode = "SSB", std::string submode = {}) {
  Card c;
  c.qso = testing::qso(std::move(call), make_date_time(2024, 5, day, 12, 0), std::move(band), std::move(mode),
                       std::move(submode));
  c.confirm = status;
  if (image) c.image = image;
  return c;
}

CoreState gallery_state() {
  CoreState s;
  AccountData& d = s.account_data.edit();
  d.cards = {
      card("IK2ABC", 3, Status::Confirmed, "a.jpg", "20m", "FT8"),        // 0
      card("DL1XY", 5, Status::Unconfirmed, "b.png", "40m", "SSB"),       // 1
      card("IK2GONE", 9, Status::Gone, "c.jpg"),                          // 2
      card("IK2NOIMG", 9, Status::Confirmed, nullptr),                    // 3
      card("EA/IK2Q", 5, Status::Confirmed, "esempio", "20m", "MFSK", "FT4"),  // 4: same time as 1
      card("F5ZZ", 1, Status::Unknown, "d.gif", "20M", "CW"),             // 5
  };
  return s;
}

TEST(GalleryList, GroupsAndSearchWordsPickTheCardsNewestFirst) {
  const CoreState s = gallery_state();
  struct Case {
    GalleryMode mode;
    std::vector<std::string> words;
    std::vector<std::size_t> want;
  } cases[] = {
      {GalleryMode::All, {}, {1, 4, 0, 5}},
      {GalleryMode::Confirmed, {}, {4, 0}},
      {GalleryMode::Unconfirmed, {}, {1}},
      {static_cast<GalleryMode>(7), {}, {1, 4, 0, 5}},
      {GalleryMode::All, {"IK"}, {4, 0}},           // anywhere in the call, also after a prefix
      {GalleryMode::All, {"20M"}, {4, 0, 5}},       // the band in any case
      {GalleryMode::All, {"20M", "FT8"}, {0}},
      {GalleryMode::All, {"FT4"}, {4}},             // the shown mode is the submode
      {GalleryMode::All, {"MFSK"}, {}},
      {GalleryMode::All, {"ik"}, {}},               // calls are matched in their own case
      {GalleryMode::All, {"JN45"}, {}},             // the locator is not searched
      {GalleryMode::Confirmed, {"DL1"}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gallery_card_list(s, c.mode, c.words), c.want)
        << static_cast<int>(c.mode) << " " << (c.words.empty() ? "" : c.words[0]);
  }
}

TEST(GalleryList, CachedListsFollowTheDataVersionTheChipAndTheSearch) {
  CoreState s = gallery_state();
  GalleryLists lists;
  const std::vector<std::string> none;
  const std::vector<std::string> ik{"IK"};
  refresh_gallery_lists(lists, s, 0, "", none);
  EXPECT_EQ(lists.counts, (std::array<std::size_t, 3>{4, 2, 1}));
  refresh_gallery_lists(lists, s, 0, "ik", ik);
  EXPECT_EQ(lists.list, (std::vector<std::size_t>{4, 0}));
  EXPECT_EQ(lists.counts, (std::array<std::size_t, 3>{4, 2, 1}));  // counts ignore the search
  refresh_gallery_lists(lists, s, 1, "ik", ik);
  EXPECT_EQ(lists.list, (std::vector<std::size_t>{4, 0}));

  s.account_data.edit().cards.push_back(card("IK9NEW", 20, Status::Confirmed, "n.jpg"));
  refresh_gallery_lists(lists, s, 1, "ik", ik);
  EXPECT_EQ(lists.list.size(), 2u);  // the same version: the kept list
  ++s.data_version;
  refresh_gallery_lists(lists, s, 1, "ik", ik);
  EXPECT_EQ(lists.list, (std::vector<std::size_t>{6, 4, 0}));
  EXPECT_EQ(lists.counts, (std::array<std::size_t, 3>{5, 3, 1}));
}

TEST(GalleryGrid, ColumnsFitTheWidthAndNeverDropBelowOne) {
  const std::pair<float, std::size_t> cases[] = {{477.0f, 1}, {478.0f, 2}, {100.0f, 1}, {0.0f, 1}, {1000.0f, 4}};
  for (const auto& [width, columns] : cases) EXPECT_EQ(gallery_columns(width), columns) << width;
}

}  // namespace
}  // namespace quiravel
