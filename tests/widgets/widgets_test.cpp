/*
 * Runs the widgets through an ImguiDriver: a test hands it a drawing lambda, steps it so that the
 * registry fills, then reads the recorded sizes, kinds, texts and states or sends clicks and reads
 * again. Lambdas that capture test locals by reference let a test change a local and step once
 * more to see the next state. Records are found by their text with widget() or by a given name
 * with widget_named(), which suits controls whose text is empty or changes.
 */
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <optional>

#include "i18n/tr.hpp"
#include "imgui_driver.hpp"
#include "widgets/text.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {
namespace {

using testing::ImguiDriver;

ImVec2 size_of(const WidgetRecord& w) { return {w.max.x - w.min.x, w.max.y - w.min.y}; }

// The pills are their text plus fixed margins, whatever the text; a count is two spaces away.
TEST(Chips, SizeAndTextFollowTheLabelAndCount) {
  ImguiDriver d;
  d.ui([] {
    chip(false, "Tutte");
    // A count of 0 is still drawn, as "Tutte  0", so this chip and the one without a count have
    // different texts and widget() can tell them apart.
    chip(true, "Tutte", 0);
    tab_chip(false, "Inviate", 12);
  });
  d.step();
  const struct {
    const char* label;
    WidgetKind kind;
    float text_size, pad_x, pad_y;
    bool selected;
  } cases[] = {
      {"Tutte", WidgetKind::Chip, 13.0f, 16.0f, 8.0f, false},
      {"Tutte  0", WidgetKind::Chip, 13.0f, 16.0f, 8.0f, true},
      {"Inviate  12", WidgetKind::TabChip, 13.5f, 22.0f, 11.0f, false},
  };
  for (const auto& c : cases) {
    const WidgetRecord& w = d.widget(c.label);
    EXPECT_EQ(w.kind, c.kind) << c.label;
    EXPECT_EQ(w.checked, std::optional<bool>(c.selected)) << c.label;
    ImGui::SetCurrentContext(d.context());
    const ImVec2 text = text_size(c.label, {FontFamily::Proportional, c.text_size});
    EXPECT_FLOAT_EQ(size_of(w).x, text.x + c.pad_x) << c.label;
    EXPECT_FLOAT_EQ(size_of(w).y, text.y + c.pad_y) << c.label;
  }
}

TEST(Chips, LabelsAreTranslated) {
  const Language before = current_language();
  set_language(Language::English);
  ImguiDriver d;
  d.ui([] { tab_chip(false, "Tutte", 2); });
  d.step();
  // The language is shared by the whole process, so it is put back before the check; the record
  // made during step() already holds the translated text.
  set_language(before);
  EXPECT_NE(d.widgets().find_label("All  2"), nullptr);
}


TEST(Chips, ClickReportsAndDisabledDoesNot) {
  ImguiDriver d;
  int clicks = 0;
  bool enabled = true;
  d.ui([&] {
    ImGui::BeginDisabled(!enabled);
    if (chip(false, "Tutte").clicked) ++clicks;
    ImGui::EndDisabled();
  });
  d.step();
  ASSERT_TRUE(d.click("Tutte"));
  EXPECT_EQ(clicks, 1);
  enabled = false;
  d.step();
  EXPECT_FALSE(d.widget("Tutte").enabled);
  // click() returns true for a disabled widget too; the unchanged count is what shows that nothing
  // was reported.
  ASSERT_TRUE(d.click("Tutte"));
  EXPECT_EQ(clicks, 1);
}

TEST(Checkbox, SizeFollowsTheLabel) {
  ImguiDriver d({.display = {400.0f, 600.0f}});
  bool a = false, b = true, c = false;
  const char* long_label =
      "Una non coincide con il mio log: l'ho controllata, il collegamento è vero. "
      "Una non coincide con il mio log: l'ho controllata, il collegamento è vero.";
  d.ui([&] {
    checkbox(a, "", "Scegli tutte");
    checkbox(b, "Ricorda la password su questo PC", "Ricorda la password");
    checkbox(c, long_label, "Ho controllato");
  });
  d.step();
  ImGui::SetCurrentContext(d.context());
  const TextLook look{FontFamily::Proportional, 14.5f};

  // With no text to search for, the box is found by its name. It is 22 wide on its own, while a
  // label adds its own width to 26.
  const WidgetRecord& box = d.widget_named("Scegli tutte");
  EXPECT_EQ(box.label, "");
  EXPECT_FLOAT_EQ(size_of(box).x, 22.0f);
  EXPECT_FLOAT_EQ(size_of(box).y, 26.0f);
  EXPECT_EQ(box.checked, std::optional<bool>(false));

  const WidgetRecord& remember = d.widget_named("Ricorda la password");
  EXPECT_EQ(remember.label, "Ricorda la password su questo PC");
  EXPECT_EQ(remember.checked, std::optional<bool>(true));
  EXPECT_FLOAT_EQ(size_of(remember).x, text_size(remember.label, look).x + 26.0f);
  EXPECT_FLOAT_EQ(size_of(remember).y, 26.0f);

  // A long label wraps at the available width minus 28 and makes the widget taller.
  const WidgetRecord& checked = d.widget_named("Ho controllato");
  const float available = 400.0f - 2.0f * ImGui::GetStyle().WindowPadding.x;
  // The label may take available - 28 and the box part adds 26, so the widget ends at least 2
  // short of the available width.
  EXPECT_LE(size_of(checked).x, available - 28.0f + 26.0f);
  EXPECT_FLOAT_EQ(size_of(checked).y, text_size(long_label, look, available - 28.0f).y);
  // A one-line checkbox is 26 high, so more than 40 proves that the label really wrapped.
  EXPECT_GT(size_of(checked).y, 40.0f);
}

TEST(Checkbox, ClickFlipsTheValueAndReportsTheChange) {
  ImguiDriver d;
  bool value = false;
  int changes = 0;
  d.ui([&] {
    if (checkbox(value, "Tieni acceso il PC", "Tieni acceso").changed) ++changes;
  });
  d.step();
  ASSERT_TRUE(d.click_name("Tieni acceso"));
  EXPECT_TRUE(value);
  EXPECT_EQ(changes, 1);
  // The click runs frames of its own, so the record already shows the flipped value without
  // another step().
  EXPECT_EQ(d.widget_named("Tieni acceso").checked, std::optional<bool>(true));
  ASSERT_TRUE(d.click_name("Tieni acceso"));
  EXPECT_FALSE(value);
  EXPECT_EQ(changes, 2);
}

// A disabled button keeps its hover text (the reason it is disabled) and cannot be clicked.
TEST(PrimaryButton, DisabledShowsItsHoverTextAndIgnoresClicks) {
  ImguiDriver d;
  bool enabled = false;
  int clicks = 0;
  d.ui([&] {
    const Response r = primary_button(enabled, "Controlla nuove eQSL");
    if (r.clicked) ++clicks;
    hover_text(r, enabled ? "Chiede a eQSL le cartoline arrivate e quali sono da confermare"
                          : "Aspetta la fine della richiesta in corso");
    button("Annulla");
  });
  d.step();
  const WidgetRecord& w = d.widget("Controlla nuove eQSL");
  EXPECT_EQ(w.kind, WidgetKind::PrimaryButton);
  EXPECT_FALSE(w.enabled);
  EXPECT_EQ(w.hover_text, "Aspetta la fine della richiesta in corso");
  ASSERT_TRUE(d.hover("Controlla nuove eQSL"));
  // ImGui's own name for its first tooltip window. A window stays findable after it is hidden, so
  // Active is checked as well.
  ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
  ASSERT_NE(tooltip, nullptr);
  EXPECT_TRUE(tooltip->Active);
  ASSERT_TRUE(d.click("Controlla nuove eQSL"));
  EXPECT_EQ(clicks, 0);

  enabled = true;
  d.step();
  EXPECT_TRUE(d.widget("Controlla nuove eQSL").enabled);
  ASSERT_TRUE(d.click("Controlla nuove eQSL"));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(d.widget("Annulla").kind, WidgetKind::Button);
  EXPECT_TRUE(d.widget("Annulla").enabled);
}

// Texts with ImGui's id markers or format directives are drawn as they are and stay apart.
TEST(Buttons, TextIsNeverParsed) {
  ImguiDriver d;
  int first = 0, second = 0;
  d.ui([&] {
    // Plain ImGui would hide everything from ## on and draw both as "50% "; here the full texts
    // stay searchable and a click reaches just the second.
    if (button("50% ##a").clicked) ++first;
    if (button("50% ##b").clicked) ++second;
    label("%s %n %d");
  });
  d.step();
  ASSERT_TRUE(d.click("50% ##b"));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST(Registry, HoldsOnlyTheLastFramesWidgets) {
  ImguiDriver d;
  bool show = true;
  d.ui([&] {
    if (show) link_button("Apri Rapporti SWL");
    badge("AG", palette::accent, palette::selection);
  });
  d.step();
  EXPECT_EQ(d.widget("Apri Rapporti SWL").kind, WidgetKind::LinkButton);
  EXPECT_EQ(d.widget("AG").kind, WidgetKind::Badge);
  show = false;
  d.step();
  EXPECT_EQ(d.widgets().find_label("Apri Rapporti SWL"), nullptr);
  // The badge is drawn in both frames, so exactly one record is left: nothing piles up from the
  // earlier frame.
  EXPECT_EQ(d.widgets().records().size(), 1u);
}

TEST(FormControls, SliderFollowsThePointerWithinItsRange) {
  ImguiDriver d;
  int gap = 12;
  d.ui([&] { slider_int("gap", gap, 11, 60, " s", 300.0f); });
  d.step();
  // A copy, not a reference, since the clicks below run new frames that replace the registry's
  // records.
  const WidgetRecord rail = d.widget_named("gap");
  EXPECT_EQ(rail.label, "12");
  EXPECT_FLOAT_EQ(rail.max.x - rail.min.x, 300.0f);
  d.click_at({rail.max.x - 1.0f, rail.centre().y});
  EXPECT_EQ(gap, 60);
  d.click_at({rail.min.x + 1.0f, rail.centre().y});
  EXPECT_EQ(gap, 11);
  // Halfway between 11 and 60 is 35.5, so the tolerance of 1 accepts both 35 and 36, whichever way
  // it rounds.
  d.click_at(rail.centre());
  EXPECT_NEAR(gap, 35, 1);
}

TEST(FormControls, ComboReportsTheChosenEntry) {
  ImguiDriver d;
  int hours = 0;
  int changes = 0;
  d.ui([&] {
    const Response r = combo("auto", hours == 0 ? "Solo quando lo chiedo" : "Da solo, ogni 6 ore", 220.0f, [&] {
      for (int h : {0, 6}) {
        if (combo_entry(h == 0 ? "Solo quando lo chiedo" : "Da solo, ogni 6 ore", hours == h)) hours = h;
      }
    });
    if (r.changed) ++changes;
  });
  d.step();
  EXPECT_EQ(d.widget_named("auto").kind, WidgetKind::Combo);
  EXPECT_EQ(d.widget_named("auto").label, "Solo quando lo chiedo");
  ASSERT_TRUE(d.click_name("auto"));
  d.step();
  // The open list: the current entry is the selected one.
  const WidgetRecord& current = d.widget("Solo quando lo chiedo");
  // The closed combo shows the same text as its current entry, so the kind confirms that the list
  // row was found.
  EXPECT_EQ(current.kind, WidgetKind::Row);
  EXPECT_EQ(current.checked, std::optional<bool>(true));
  ASSERT_TRUE(d.click("Da solo, ogni 6 ore"));
  EXPECT_EQ(hours, 6);
  EXPECT_EQ(changes, 1);
  // The combo's text is chosen before its entries run, so the new choice shows from the following
  // frame.
  d.step();
  EXPECT_EQ(d.widget_named("auto").label, "Da solo, ogni 6 ore");
}

}  // namespace
}  // namespace quiravel
