/*
 * Draws layout helpers in ImGui frames and measures the outcome: when a modal closes, how large
 * sections and headers become, where rows and columns place their items, and how text is wrapped
 * or cut. Most tests hand the driver a drawing callback, step it, then read the recorded widget
 * rectangles or values the callback left in outer variables. Tests that measure text outside a
 * callback step once and make the driver's context current first. Many expected numbers start from
 * a page margin of 20 points on each side.
 */
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <string>
#include <vector>

#include "imgui_driver.hpp"
#include "model/text.hpp"
#include "widgets/card_preview.hpp"
#include "widgets/key_events.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"
#include "widgets/text.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {
namespace {

using testing::ImguiDriver;

// The modal and its button share the open flag, while dismissals grows only when the modal itself
// reports a dismissal. Checking both tells a backdrop click or Escape from a close by the body's
// own button.
class ModalTest : public ::testing::Test {
 protected:
  ModalTest() {
    d.ui([this] {
      const ModalResponse r = modal("conferma", open, [this] {
        label("Rileggere tutto l'elenco?");
        if (button("Annulla").clicked) open = false;
      });
      if (r.dismissed) ++dismissals;
    });
  }

  ImguiDriver d;
  bool open = true;
  int dismissals = 0;
  const ImVec2 corner{5.0f, 5.0f};
};

TEST_F(ModalTest, BackdropClickAndEscapeClose) {
  d.step(2);
  ASSERT_NE(d.widgets().find_label("Annulla"), nullptr);
  d.click_at(corner);
  EXPECT_FALSE(open);
  EXPECT_EQ(dismissals, 1);
  // A frame drawn with open already false must leave no button in the records.
  d.step();
  EXPECT_EQ(d.widgets().find_label("Annulla"), nullptr);

  open = true;
  d.step(2);
  d.press_key(keys::escape);
  EXPECT_FALSE(open);
  EXPECT_EQ(dismissals, 2);
}

TEST_F(ModalTest, ClicksInsideAndTheOpeningClickKeepItOpen) {
  d.step(2);
  // A click on the modal's own text.
  const ImVec2 text_spot{d.widget("Annulla").min.x + 2.0f, d.widget("Annulla").min.y - 12.0f};
  d.click_at(text_spot);
  EXPECT_TRUE(open);
  // Closed, then opened in the frame of a click outside it: that click does not close it.
  open = false;
  d.move_mouse(corner);
  open = true;
  d.mouse_down();
  EXPECT_TRUE(open);
  d.mouse_up();
  // The body's own button closes it without counting as a dismissal.
  ASSERT_TRUE(d.click("Annulla"));
  EXPECT_FALSE(open);
  EXPECT_EQ(dismissals, 0);
}

TEST(SectionFrame, HugsItsContentAndDrawsNoEmptyTitle) {
  ImguiDriver d;
  float untitled = 0, titled = 0, width = 0;
  d.ui([&] {
    section_frame("", [] { ImGui::Dummy({100.0f, 50.0f}); });
    untitled = ImGui::GetItemRectSize().y;
    width = ImGui::GetItemRectSize().x;
    section_frame("Cosa è successo", [] { ImGui::Dummy({100.0f, 50.0f}); });
    titled = ImGui::GetItemRectSize().y;
  });
  d.step();
  // Padding of 16 above and below makes 50 + 32 = 82, and a title adds 17 + 8 for 107. Only the
  // height follows the content: the width fills the page, 1280 - 40 = 1240, although the content
  // is 100 wide.
  EXPECT_FLOAT_EQ(untitled, 50.0f + 2 * 16.0f);
  EXPECT_FLOAT_EQ(titled, untitled + 17.0f + 8.0f);
  EXPECT_FLOAT_EQ(width, 1280.0f - 2 * 20.0f);
}

TEST(SectionFrame, ContentWidthEndsAtTheRightMargin) {
  ImguiDriver d({.display = {600.0f, 400.0f}});
  float inner = 0;
  d.ui([&] {
    ContentFrame frame({.inner = margins(16.0f)});
    inner = ImGui::GetContentRegionAvail().x;
  });
  d.step();
  // The page margins take 40 and the frame's inner margins 32, which leaves 528.
  EXPECT_FLOAT_EQ(inner, 600.0f - 2 * 20.0f - 2 * 16.0f);
}

TEST(PageHeader, RightBlockIsWideAbove560AndSitsAtTheRightEdge) {
  for (const auto& [display, wide_expected] : {std::pair{560.0f, false}, {561.0f, true}, {1000.0f, true}}) {
    // The 40 extra points are the page margins, so the header itself gets exactly the tested
    // width: 560 is still narrow, 561 is wide.
    ImguiDriver d({.display = {display + 40.0f, 400.0f}});
    // Starts as the opposite of the expected value, so a header that never calls the block fails.
    bool wide = !wide_expected;
    d.ui([&] {
      page_header("Da confermare", "eQSL che aspettano la tua conferma", [&](RightToLeftRow& row, bool w) {
        wide = w;
        // The row fills from the right, so it needs the button's size before the button is drawn
        // to know where its left edge goes.
        row.place(primary_button_size("Controlla nuove eQSL"));
        primary_button(true, "Controlla nuove eQSL");
      });
      button("Dopo");
    });
    d.step();
    EXPECT_EQ(wide, wide_expected) << display;
    const WidgetRecord& b = d.widget("Controlla nuove eQSL");
    EXPECT_FLOAT_EQ(b.max.x, std::floor(20.0f + display)) << display;
    // The next item starts below the row and its 6 points of space.
    EXPECT_GT(d.widget("Dopo").min.y, b.max.y + 6.0f) << display;
  }
}

TEST(PageHeader, ALongSubtitleWrapsAndTheRowGrows) {
  // How far below its top the header leaves the cursor, in a window 500 wide.
  const auto header_height = [](const std::string& subtitle) {
    float top = 0.0f, after = 0.0f;
    ImguiDriver d({.display = {500.0f, 400.0f}});
    d.ui([&] {
      top = ImGui::GetCursorScreenPos().y;
      page_header("Rapporti SWL", subtitle, [&](RightToLeftRow& row, bool) {
        row.place(primary_button_size("Controlla nuove eQSL"));
        primary_button(true, "Controlla nuove eQSL");
      });
      after = ImGui::GetCursorScreenPos().y;
    });
    d.step(2);
    return after - top;
  };
  const float line = [] {
    ImguiDriver d;
    d.step();
    ImGui::SetCurrentContext(d.context());
    return text_size("Rapporti", {FontFamily::Proportional, 14.5f, palette::muted}).y;
  }();
  // Far wider than what the button leaves: it takes at least one more line, nothing is cut.
  const float one_line = header_height("Rapporti d'ascolto");
  // A lower bound, since the number of extra lines depends on the font: two or more of them pass
  // as well.
  EXPECT_GE(header_height("Rapporti d'ascolto: qualcuno ha sentito il tuo segnale e ti chiede la conferma"),
            one_line + line);
}

// A number and the unit or word after it stay on one line when a text wraps.
TEST(WrappedText, ANumberStaysWithTheWordAfterIt) {
  ImguiDriver d;
  d.step();
  ImGui::SetCurrentContext(d.context());
  const TextLook look{};
  const std::string text = "finishing takes about 41 min.";
  // Room for everything up to "41", not for its unit.
  const float wrap = text_size("finishing takes about 41", look).x + 2.0f;
  // The first line would have room for "41" with 2 points to spare, so breaking at every space
  // would leave it there. Only its bond with "min." moves it down.
  const ImVec2 size = text_size(text, look, wrap);
  EXPECT_FLOAT_EQ(size.y, text_size("x", look).y * 2.0f);
  // The widest line is "finishing takes about": "41" moved down with "min.".
  EXPECT_EQ(size.x, text_size("finishing takes about", look).x);
  // The no-break space is drawn as wide as a space.
  EXPECT_EQ(text_size("41\u00A0min.", look).x, text_size("41 min.", look).x);
}

TEST(WrapRow, ItemsContinueOnANewLineWhenTheRowIsFull) {
  ImguiDriver d({.display = {300.0f, 400.0f}});
  d.ui([] {
    WrapRow row;
    for (const char* label : {"Tutte", "Da controllare", "Nel log", "Inviate", "Ignorate", "Altro"}) {
      // The width is given before the chip is drawn, so the row can still move to a new line if it
      // would not fit.
      row.place(chip_size(label).x);
      chip(false, label);
    }
  });
  d.step();
  const float right = 300.0f - 20.0f;
  std::vector<float> tops;
  for (const auto& w : d.widgets().records()) {
    EXPECT_LE(w.max.x, right) << w.label;
    // Chips of one row share their top, so a changed top starts a new row and the size of the list
    // is the number of rows.
    if (tops.empty() || w.min.y != tops.back()) tops.push_back(w.min.y);
  }
  EXPECT_GE(tops.size(), 2u);
}

TEST(EqualColumns, SplitTheWidth) {
  ImguiDriver d({.display = {640.0f, 400.0f}});
  std::vector<float> widths, lefts;
  d.ui([&] {
    // The callback runs again in every frame. Emptying the lists keeps just the last frame's three
    // columns.
    widths.clear();
    lefts.clear();
    equal_columns("passi", 3, [&](int) {
      widths.push_back(ImGui::GetContentRegionAvail().x);
      lefts.push_back(ImGui::GetCursorScreenPos().x);
    });
  });
  d.step(2);
  ASSERT_EQ(widths.size(), 3u);
  EXPECT_NEAR(widths[0], widths[1], 1.0f);
  EXPECT_NEAR(widths[1], widths[2], 1.0f);
  // The page leaves 640 - 40 = 600. The gaps take 16 in all, so a column is about 194.7 wide, with
  // some tolerance for rounding.
  EXPECT_NEAR(widths[0] * 3.0f + 16.0f, 600.0f, 3.0f);
  EXPECT_LT(lefts[0], lefts[1]);
  EXPECT_LT(lefts[1], lefts[2]);
}

TEST(FitToWidth, CutsOnCharacterBoundariesWithAnEllipsis) {
  ImguiDriver d;
  d.step();
  ImGui::SetCurrentContext(d.context());
  const TextLook look{FontFamily::Num, 28.0f};
  for (const char* text : {"IK2ABC/P", "ÀÈÌÒÙ€€€", "Nessun account"}) {
    EXPECT_EQ(fit_to_width(text, look, 1000.0f), text);
    // Small steps up to just below the full width make the cut fall at many places, also where a
    // letter of two or three bytes no longer fits.
    for (float width = 5.0f; width < text_size(text, look).x; width += 3.0f) {
      const std::string cut = fit_to_width(text, look, width);
      EXPECT_TRUE(is_valid_utf8(cut)) << text << " " << width;
      // The ellipsis is three bytes in UTF-8, so what stands before the last three bytes is the
      // kept text, which must be a beginning of the original.
      ASSERT_GE(cut.size(), 3u);
      EXPECT_EQ(cut.substr(cut.size() - 3), "\u2026");
      EXPECT_TRUE(std::string_view(text).starts_with(cut.substr(0, cut.size() - 3)));
      // In very little room the ellipsis may stand alone and be wider than the space, so the width
      // is checked only when some text was kept.
      if (cut.size() > 3) {
        EXPECT_LE(text_size(cut, look).x, width + 0.5f) << text << " " << width;
      }
    }
  }
}

// Any rectangle and any contact data paint without tripping ImGui's checks.
TEST(CardPreview, PaintsAnyRectangleAndAnyContact) {
  ImguiDriver d;
  Qso full;
  full.call = "IK2ABC/QRP";
  full.band = "70cm";
  full.submode = "FT8";
  full.grid = "JN45ab";
  full.rst_sent = "-12";
  // Sixty letters go past the 46 characters a card message keeps, and the two bytes after them are
  // not valid UTF-8.
  full.msg = std::string(60, 'x') + "\xFF\xC3";
  // The widths reach each kind of layout: 0 and 100 are held at the smallest scale, 330 gives
  // scale 1, and 2000 is held at the largest. The null contact is painted as an empty one.
  const struct {
    ImVec2 size;
    const Qso* qso;
  } cases[] = {{{0.0f, 0.0f}, &full}, {{100.0f, 60.0f}, &full}, {{330.0f, 210.0f}, &full},
               {{2000.0f, 1200.0f}, &full}, {{330.0f, 210.0f}, nullptr}};
  d.ui([&] {
    const Qso empty;
    for (const auto& c : cases) {
      const ImVec2 at = ImGui::GetCursorScreenPos();
      paint_card_preview(*ImGui::GetWindowDrawList(), at, {at.x + c.size.x, at.y + c.size.y}, c.qso ? *c.qso : empty,
                         "IZ1XYZ");
    }
  });
  d.step(2);
  SUCCEED();
}

}  // namespace
}  // namespace quiravel
