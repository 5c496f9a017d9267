#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <utility>

#include "model/chunked_list.hpp"

namespace quiravel::testing {
namespace {

using List = ChunkedList<std::string, true>;
using Vector = ChunkedList<std::string>;
constexpr std::size_t chunk = List::chunk_size;

template <class L>
::testing::AssertionResult same(const L& list, const std::deque<std::string>& model) {
  if (list.size() != model.size()) return ::testing::AssertionFailure() << list.size() << " != " << model.size();
  for (std::size_t i = 0; i < model.size(); ++i) {
    if (list[i] != model[i]) return ::testing::AssertionFailure() << "at " << i << ": " << list[i] << " != " << model[i];
  }
  if (!std::equal(list.begin(), list.end(), model.begin())) return ::testing::AssertionFailure() << "iteration differs";
  return ::testing::AssertionSuccess();
}

// Random edits at both ends (the front only with `Deque`) and in the middle, across chunk
// borders, against std::deque; views that share the chunks, taken on the way, keep what they
// saw.
template <class L, bool Deque>
void random_edits() {
  std::mt19937_64 rng(11);
  L list;
  std::deque<std::string> model;
  std::vector<std::pair<L, std::deque<std::string>>> views;
  for (int step = 0; step < 20000; ++step) {
    const std::string v = std::to_string(step);
    switch (rng() % 9) {
      case 0:
      case 1:
      case 2:
        list.push_back(v);
        model.push_back(v);
        break;
      case 3:
        if constexpr (Deque) {
          list.push_front(v);
          model.push_front(v);
        }
        break;
      case 4:
        if constexpr (Deque) {
          if (!model.empty()) {
            list.pop_front();
            model.pop_front();
          }
        }
        break;
      case 5:
        if (!model.empty()) {
          list.pop_back();
          model.pop_back();
        }
        break;
      case 6:
        if (!model.empty()) {
          const std::size_t i = rng() % model.size();
          list[i] = v;
          model[i] = v;
        }
        break;
      case 7:
        if (!model.empty()) {
          const std::size_t i = rng() % model.size(), n = std::min<std::size_t>(rng() % 3, model.size() - i);
          list.erase(list.cbegin() + static_cast<std::ptrdiff_t>(i), list.cbegin() + static_cast<std::ptrdiff_t>(i + n));
          model.erase(model.begin() + static_cast<std::ptrdiff_t>(i), model.begin() + static_cast<std::ptrdiff_t>(i + n));
        }
        break;
      default:
        if (step % 500 == 0) views.emplace_back(L::share_chunks(list), model);
        break;
    }
    if (step % 1000 == 999) {
      ASSERT_TRUE(same(list, model)) << "step " << step;
    }
  }
  ASSERT_GT(model.size(), 3 * chunk);
  EXPECT_TRUE(same(list, model));
  for (auto& [view, seen] : views) EXPECT_TRUE(same(view, seen));
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.begin(), list.end());
}

TEST(ChunkedList, BehavesLikeADequeAndSharedViewsKeepTheirValues) { random_edits<List, true>(); }
TEST(ChunkedList, BehavesLikeAVectorAndSharedViewsKeepTheirValues) { random_edits<Vector, false>(); }

// A change copies only the chunk it touches; a reference taken before it still reads the old
// value while the view lives; the view, let go of, hands back only the chunk it alone held.
TEST(ChunkedList, AChangeCopiesOneChunkAndTheOldOneLivesInTheView) {
  List list;
  for (std::size_t i = 0; i < 3 * chunk; ++i) list.push_back("value number " + std::to_string(i));
  const std::string* untouched = &list[0];
  const std::string& before = std::as_const(list)[chunk + 1];

  List shared = List::share_chunks(list);
  const List& view = shared;
  list[chunk + 1] = "changed";
  EXPECT_EQ(before, "value number " + std::to_string(chunk + 1));
  EXPECT_EQ(view[chunk + 1], before);
  EXPECT_EQ(list[chunk + 1], "changed");
  EXPECT_EQ(&std::as_const(list)[0], untouched);  // the first chunk is still shared
  EXPECT_EQ(&view[0], untouched);

  ChunkOrphans orphans;
  shared.let_go(orphans);
  EXPECT_EQ(orphans.size(), 1u);
  EXPECT_TRUE(view.empty());
  // With the view gone, changes go in place again.
  list[0] = "again";
  EXPECT_EQ(&std::as_const(list)[0], untouched);
}

// A copy is a value of its own: no chunk is shared, so changes on either side stay there.
TEST(ChunkedList, CopiesShareNothing) {
  const List list = {"a", "b", "c"};
  List copy = list;
  copy[1] = "x";
  copy.push_back("d");
  EXPECT_EQ(list, (List{"a", "b", "c"}));
  EXPECT_EQ(copy, (List{"a", "x", "c", "d"}));
  EXPECT_NE(&copy[0], &list[0]);
  EXPECT_EQ(List(std::vector<std::string>{"a", "b", "c"}), list);
}

}  // namespace
}  // namespace quiravel::testing
