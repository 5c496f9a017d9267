// A gallery of the common widgets in a real window: `widgets_demo [--screenshot FILE]
// [--lingua it|en|es]`.
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <stb_image_write.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/tr.hpp"
#include "widgets/card_preview.hpp"
#include "widgets/key_events.hpp"
#include "widgets/layout.hpp"
#include "widgets/text.hpp"
#include "widgets/theme.hpp"
#include "widgets/widgets.hpp"

// The key codes the widgets name without including GLFW.
static_assert(quiravel::keys::escape == GLFW_KEY_ESCAPE && quiravel::keys::down == GLFW_KEY_DOWN &&
              quiravel::keys::up == GLFW_KEY_UP && quiravel::keys::f == GLFW_KEY_F &&
              quiravel::keys::f11 == GLFW_KEY_F11 && quiravel::keys::last == GLFW_KEY_LAST &&
              quiravel::keys::mod_control == GLFW_MOD_CONTROL && quiravel::keys::repeat == GLFW_REPEAT);

namespace {

using namespace quiravel;

// The handler that the ImGui backend installed, kept so that key_callback can pass keys on; null
// until main has replaced it.
GLFWkeyfun backend_key_callback = nullptr;

// GLFW keeps one key callback per window, so this one forwards each event to the backend first and
// then hands it to note_key_event.
void key_callback(GLFWwindow* window, int key, int scancode, int action, int mods) {
  if (backend_key_callback != nullptr) backend_key_callback(window, key, scancode, action, mods);
  note_key_event(key, action, mods);
}

// State that the gallery's widgets edit in place. It lives outside the frame loop because
// draw_gallery starts afresh on every frame.
struct Gallery {
  bool ticked = true;
  bool unticked = false;
  bool modal_open = false;
  std::string search;
  std::string call = "IK2ABC";
  int chip_choice = 0;
};

// Lays out the whole gallery once per frame, between Begin and End of the host window. Clicks
// change g while drawing goes on, so a widget drawn earlier shows the change on the next frame.
void draw_gallery(Gallery& g) {
  page_header("Da confermare", "eQSL che aspettano la tua conferma", [](RightToLeftRow& row, bool wide) {
    const std::string_view text = tr("Controlla nuove eQSL");
    // place() takes the size of the widget that follows, so it is called just before each one with
    // a size measured from the same text and look.
    row.place(primary_button_size(text));
    hover_text(primary_button(true, text), "Chiede a eQSL le cartoline arrivate e quali sono da confermare");
    row.place({15.0f, 15.0f});
    spinner(15.0f, palette::accent);
    if (wide) {
      const std::string status = trf("Aggiornato {}", "2 min");
      row.place(text_size(status, muted_look));
      label(status, muted_look);
    }
  });

  {
    WrapRow row;
    const char* names[] = {"Tutte", "Da controllare", "Nel log", "Inviate", "Ignorate", "Non nel log"};
    for (int i = 0; i < 6; ++i) {
      // Counts run 0, 7, 14 up to 35. Width and chip must get the same name and count, or the chip
      // would not fit the place reserved for it.
      row.place(tab_chip_size(names[i], static_cast<std::uint64_t>(i * 7)).x);
      if (tab_chip(g.chip_choice == i, names[i], static_cast<std::uint64_t>(i * 7)).clicked) g.chip_choice = i;
    }
  }
  chip(false, "20m");
  ImGui::SameLine();
  chip(true, "40m", 12);
  ImGui::SameLine();
  badge("AG", palette::accent, palette::selection);
  ImGui::SameLine();
  badge("SWL", palette::muted, palette::widget_fill);
  ImGui::SameLine();
  badge("eQSL ricevuta", palette::orange, palette::orange_fill);
  ImGui::SameLine();
  button(tr("Annulla"));
  ImGui::SameLine();
  primary_button(false, tr("Conferma su eQSL"));
  ImGui::SameLine();
  link_button("Apri Rapporti SWL");
  search_field(g.search);

  equal_columns("colonne", 2, [&](int column) {
    if (column == 0) {
      section_frame("Collega il tuo account eQSL", [&] {
        hint_label("Usa lo stesso nominativo e la stessa password del sito eQSL.");
        labeled_text_field(tr("Nominativo"), [&] { return text_field("call", g.call); });
        checkbox(g.ticked, "Ricorda la password su questo PC", "Ricorda la password");
        checkbox(g.unticked, "", "Scegli tutte");
        note_box("Nel tuo log", palette::green, palette::green_fill);
        if (button("Rileggi tutto l'elenco…").clicked) g.modal_open = true;
      });
    } else {
      section_frame("Figure", [] {
        // Figures beside text, to judge the figures face's vertical shift.
        for (float size : {14.0f, 20.0f, 28.0f}) {
          label("Banda", {FontFamily::Proportional, size});
          ImGui::SameLine(0.0f, 6.0f);
          label("20m 14:07 599", {FontFamily::Num, size});
          ImGui::SameLine(0.0f, 6.0f);
          label("SSB", {FontFamily::Semi, size});
        }
        muted_label("Mai aggiornato");
        // Static, so the values outlast the frame and the captureless lambda below can use hours.
        static int gap = 12, batch = 200, hours = 0;
        slider_int("gap", gap, 11, 60, " s", 240.0f);
        drag_int("batch", batch, 20, 300, 5.0f, tr(" ore"));
        combo("auto", hours == 0 ? tr("Solo quando lo chiedo") : trf("Da solo, ogni {} ore", hours), 220.0f, [] {
          for (int h : {0, 6, 12, 24}) {
            if (combo_entry(h == 0 ? std::string(tr("Solo quando lo chiedo")) : trf("Da solo, ogni {} ore", h), hours == h)) hours = h;
          }
        });
      });
    }
  });

  Qso q;
  q.call = "IK2ABC/P";
  q.when = make_date_time(2024, 3, 5, 14, 7);
  q.band = "20m";
  q.mode = "SSB";
  q.rst_sent = "59";
  q.grid = "JN45";
  q.msg = "Grazie per il collegamento, 73 e buoni DX da Milano! Arrivederci";
  ImDrawList& painter = *ImGui::GetWindowDrawList();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  paint_card_preview(painter, at, {at.x + 330.0f, at.y + 210.0f}, q, "IZ1XYZ");
  paint_card_preview(painter, {at.x + 350.0f, at.y}, {at.x + 350.0f + 200.0f, at.y + 127.0f}, q, "IZ1XYZ");
  // Drawing through the draw list does not move ImGui's cursor, so the space is claimed here: 330
  // + 20 + 200 = 550 fits in 560, and 210 is the height of the taller card.
  ImGui::Dummy({560.0f, 210.0f});

  modal("rileggi", g.modal_open, [&] {
    label(tr("Rileggere tutto l'elenco?"), {FontFamily::Semi, 19.0f});
    if (primary_button(true, tr("Rileggi tutto")).clicked) g.modal_open = false;
    ImGui::SameLine();
    if (button(tr("Annulla")).clicked) g.modal_open = false;
  });
}

// Saves the back buffer of the current GL context as an RGBA PNG and returns false if it cannot be
// written. A 1200 by 820 frame needs 1200 * 820 * 4 = 3,936,000 bytes.
bool write_png(const char* path, int width, int height) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // OpenGL returns the bottom row first, while a PNG starts at the top.
  stbi_flip_vertically_on_write(1);
  return stbi_write_png(path, width, height, 4, pixels.data(), width * 4) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* screenshot = nullptr;
  // Stops one short of the end so that argv[i + 1] exists; an option given last, without a value,
  // is ignored.
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--screenshot") screenshot = argv[i + 1];
    if (arg == "--lingua") {
      const std::string_view code = argv[i + 1];
      // Any other code, "it" included, selects Italian.
      set_language(code == "en" ? Language::English : code == "es" ? Language::Spanish : Language::Italian);
    }
  }
  if (glfwInit() == GLFW_FALSE) return 1;
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  GLFWwindow* window = glfwCreateWindow(1200, 820, "widgets_demo", nullptr, nullptr);
  if (window == nullptr) return 1;
  glfwMakeContextCurrent(window);
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  setup_fonts_and_style();
  ImGui_ImplGlfw_InitForOpenGL(window, true);
  // Must come after the backend's init, which installs its own callbacks: the call returns the
  // backend's handler, and key_callback needs it to keep ImGui's keyboard input working.
  backend_key_callback = glfwSetKeyCallback(window, key_callback);
  ImGui_ImplOpenGL3_Init("#version 330 core");

  Gallery gallery;
  int frames = 0;
  int status = 0;
  while (glfwWindowShouldClose(window) == GLFW_FALSE) {
    glfwPollEvents();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::Begin("##galleria", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus);
    draw_gallery(gallery);
    ImGui::End();
    ImGui::Render();
    int width = 0, height = 0;
    // In pixels, which on scaled displays can differ from the window size.
    glfwGetFramebufferSize(window, &width, &height);
    glViewport(0, 0, width, height);
    const ImVec4 clear = to_vec4(palette::panel);
    glClearColor(clear.x, clear.y, clear.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // Frames are counted only for a screenshot. Three are shown first, giving layouts that depend
    // on an earlier frame time to settle; the fourth is read before the swap, while the back
    // buffer still holds it.
    if (screenshot != nullptr && ++frames == 4) {
      status = write_png(screenshot, width, height) ? 0 : 1;
      break;
    }
    glfwSwapBuffers(window);
    // Sleeps until an event comes or half a second passes, so the spinner still moves without
    // input.
    if (screenshot == nullptr) glfwWaitEventsTimeout(0.5);
  }
  // The backends go first, while the ImGui context and the GL window they use still exist.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(window);
  glfwTerminate();
  return status;
}
