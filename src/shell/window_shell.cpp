#include "shell/window_shell.hpp"

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GL/glext.h>  // names past OpenGL 1.1 (GL_CLAMP_TO_EDGE): Windows' gl.h stops at 1.1
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <mutex>
#include <utility>

#include "platform/process_exit.hpp"
#include "platform/session_end.hpp"
#include "platform/termination.hpp"
#include "shell/content_scale.hpp"
#include "shell/native_window.hpp"
#include "widgets/key_events.hpp"
#include "widgets/theme.hpp"

namespace quiravel {
namespace {

// The key events reach the widgets as GLFW codes, which the widgets name without GLFW.
static_assert(keys::down == GLFW_KEY_DOWN && keys::up == GLFW_KEY_UP && keys::left == GLFW_KEY_LEFT &&
              keys::right == GLFW_KEY_RIGHT && keys::escape == GLFW_KEY_ESCAPE && keys::space == GLFW_KEY_SPACE &&
              keys::enter == GLFW_KEY_ENTER && keys::keypad_enter == GLFW_KEY_KP_ENTER && keys::tab == GLFW_KEY_TAB &&
              keys::f == GLFW_KEY_F && keys::f11 == GLFW_KEY_F11 && keys::last == GLFW_KEY_LAST &&
              keys::press == GLFW_PRESS && keys::repeat == GLFW_REPEAT && keys::mod_control == GLFW_MOD_CONTROL);

// glfwPostEmptyEvent behind a switch: the worker may ask for a frame at any moment, also
// while the window shuts down, and GLFW must not be called after glfwTerminate.
class Waker {
 public:
  void wake() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!alive_) return;
    requested_ = true;
    glfwPostEmptyEvent();
  }
  // Whether a frame was asked for since the last call.
  bool take_request() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(requested_, false);
  }
  void kill() {
    const std::lock_guard<std::mutex> lock(mutex_);
    alive_ = false;
  }

 private:
  std::mutex mutex_;
  bool alive_ = true;
  bool requested_ = false;
};

class GlTextures final : public TextureFactory {
 public:
  std::uint64_t create_texture(const RgbaImage& image, bool linear) override {
    if (image.width == 0 || image.height == 0 ||
        image.pixels.size() != std::size_t{image.width} * image.height * 4 ||
        image.width > static_cast<std::uint32_t>(std::numeric_limits<GLsizei>::max()) ||
        image.height > static_cast<std::uint32_t>(std::numeric_limits<GLsizei>::max())) {
      return 0;
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id == 0) return 0;
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height),
                 0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    return id;
  }
  void destroy_texture(std::uint64_t id) override {
    const auto name = static_cast<GLuint>(id);
    if (name != 0) glDeleteTextures(1, &name);
  }
};

// The font atlas on the GPU as one channel that reads as white with the glyphs' coverage as
// alpha, as the OpenGL backend's RGBA texture does, in a quarter of its memory. Replaces the
// backend's own texture (made with its device objects in the first frame) and any earlier one.
class FontTexture {
 public:
  void replace() {
    ImGuiIO& io = ImGui::GetIO();
    if (id_ == 0) {
      ImGui_ImplOpenGL3_DestroyFontsTexture();
    } else {
      glDeleteTextures(1, &id_);
      id_ = 0;
    }
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGenTextures(1, &id_);
    glBindTexture(GL_TEXTURE_2D, id_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint white_with_alpha[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, white_with_alpha);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(id_)));
    io.Fonts->ClearTexData();  // the GPU has it: no copy stays in memory
  }
  bool made() const noexcept { return id_ != 0; }
  void destroy() {
    if (id_ != 0) glDeleteTextures(1, &id_);
    id_ = 0;
  }

 private:
  GLuint id_ = 0;
};

// The back buffer of the frame just drawn, top row first. Read after rendering and before the
// swap, while the picture is certainly still there.
RgbaImage read_back_buffer(int width, int height) {
  RgbaImage image;
  if (width <= 0 || height <= 0) return image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  const std::size_t row = std::size_t{image.width} * 4;
  std::vector<std::uint8_t> bottom_up(row * image.height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  image.pixels.resize(bottom_up.size());
  for (std::uint32_t y = 0; y < image.height; ++y) {
    std::copy_n(bottom_up.data() + (image.height - 1 - y) * row, row, image.pixels.data() + y * row);
  }
  return image;
}

// What the window's callbacks noted since the last frame.
struct InputNotes {
  bool input = false;  // any input event: the frame after it draws once more so ImGui settles
  bool scale_changed = false;  // the window moved to a monitor of another scale, or it changed
};

InputNotes& notes_of(GLFWwindow* window) { return *static_cast<InputNotes*>(glfwGetWindowUserPointer(window)); }

// Installed before the ImGui backend, which keeps them and calls them after its own handling.
void install_input_callbacks(GLFWwindow* window) {
  glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int /*scancode*/, int action, int mods) {
    notes_of(w).input = true;
    note_key_event(key, action, mods);  // counted for the next frame, whatever ImGui's polling sees
  });
  glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int /*c*/) { notes_of(w).input = true; });
  glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int, int, int) { notes_of(w).input = true; });
  glfwSetScrollCallback(window, [](GLFWwindow* w, double, double) { notes_of(w).input = true; });
  glfwSetCursorPosCallback(window, [](GLFWwindow* w, double, double) { notes_of(w).input = true; });
  glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int) { notes_of(w).input = true; });
  glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int) { notes_of(w).input = true; });
  glfwSetWindowContentScaleCallback(window, [](GLFWwindow* w, float, float) {
    notes_of(w).input = true;
    notes_of(w).scale_changed = true;
  });
}

// Full screen on the window's monitor and back to the size and place it had.
class FullScreen {
 public:
  bool active() const noexcept { return active_; }
  void set(GLFWwindow* window, bool on) {
    if (on == active_) return;
    if (on) {
      GLFWmonitor* monitor = glfwGetPrimaryMonitor();
      const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
      if (!mode) return;
      glfwGetWindowPos(window, &x_, &y_);
      glfwGetWindowSize(window, &w_, &h_);
      glfwSetWindowMonitor(window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    } else {
      glfwSetWindowMonitor(window, nullptr, x_, y_, w_, h_, 0);
    }
    active_ = on;
  }

 private:
  bool active_ = false;
  int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
};

std::string glfw_error_text() {
  const char* text = nullptr;
  glfwGetError(&text);
  return text ? std::string(text) : std::string("GLFW");
}

// Owns GLFW, the window, the ImGui context and its backends, and takes them down in order:
// the waker dies before glfwTerminate.
class Shell {
 public:
  Shell(const WindowDescription& description, std::shared_ptr<Waker> waker)
      : description_(description), waker_(std::move(waker)) {}
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;
  ~Shell() { shut_down(); }

  expected<void, std::string> open() {
    if (!glfwInit()) return unexpected(glfw_error_text());
    glfw_ = true;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    if (description_.screenshot_run) {
      // GLFW 3.3 has no window level below the others; the window at least never takes the
      // focus, neither when it is created nor when it is shown.
      glfwWindowHint(GLFW_FOCUSED, GLFW_FALSE);
      glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
    }
    // Sizes are in points: GLFW opens the window at that many points of the monitor it opens
    // on, and resizes it when it moves to a monitor of another scale (Windows). A forced scale
    // (test runs) does the same by hand.
    forced_scale_ = forced_content_scale();
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, forced_scale_ ? GLFW_FALSE : GLFW_TRUE);
    const float opening_scale = forced_scale_.value_or(1.0F);
    const auto px = [opening_scale](float v) { return static_cast<int>(v * opening_scale + 0.5F); };
    window_ = glfwCreateWindow(px(description_.size.width), px(description_.size.height), description_.title.c_str(),
                               nullptr, nullptr);
    if (!window_) return unexpected(glfw_error_text());
    glfwSetWindowUserPointer(window_, &notes_);
    scale_ = read_scale();
    limit_size();
    if (!description_.icon.pixels.empty()) {
      GLFWimage icon{static_cast<int>(description_.icon.width), static_cast<int>(description_.icon.height),
                     description_.icon.pixels.data()};
      glfwSetWindowIcon(window_, 1, &icon);
    }
    glfwMakeContextCurrent(window_);
    glfwSwapInterval(description_.screenshot_run ? 0 : 1);

    IMGUI_CHECKVERSION();
    imgui_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplayFramebufferScale = {scale_, scale_};  // the fonts are baked for it
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // No keyboard navigation: the arrows belong to the lists and to the text fields, and only a
    // widget the user reached with Tab takes Space or Enter (widgets/key_events.hpp).
    install_input_callbacks(window_);
    if (!ImGui_ImplGlfw_InitForOpenGL(window_, true)) return unexpected(std::string("ImGui GLFW"));
    glfw_backend_ = true;
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) return unexpected(std::string("OpenGL 3.3"));
    gl_backend_ = true;
    return {};
  }

  // Runs frames until the window is closed. Returns normally only then.
  void run(WindowClient& client, const ShellServices& services) {
    double deadline = 0;  // the first frame at once
    int settle = 0;
    std::optional<RgbaImage> picture;
    while (true) {
      if (termination_requested()) glfwSetWindowShouldClose(window_, GLFW_TRUE);
      if (glfwWindowShouldClose(window_)) break;
      const double wait = deadline - glfwGetTime();
      if (description_.screenshot_run || settle > 0 || wait <= 0) {
        glfwPollEvents();
      } else {
        // At most half a second, so a termination request is seen even when no frame is due.
        glfwWaitEventsTimeout(std::min(wait, 0.5));
      }
      if (glfwWindowShouldClose(window_)) break;
      if (!notes_.input && settle == 0 && glfwGetTime() < deadline && !description_.screenshot_run &&
          !woken_by_request()) {
        continue;  // a spurious wake-up or the signal poll: nothing to draw yet
      }
      const bool had_input = std::exchange(notes_.input, false);
      if (std::exchange(notes_.scale_changed, false) && !forced_scale_) {
        scale_ = read_scale();
        limit_size();
      }
      settle = had_input ? 2 : std::max(settle - 1, 0);

      WindowCommands commands = frame(client, services, picture);
      if (commands.exit_code) {
        client.final_save();
        end_process(*commands.exit_code);
      }
      if (commands.full_screen) full_screen_.set(window_, *commands.full_screen);
      const double now = glfwGetTime();
      deadline = commands.repaint_after ? now + std::max(*commands.repaint_after, 0.0)
                                        : std::numeric_limits<double>::infinity();
    }
  }

  // Log-off and shut-down reach the window, not this loop (Windows): `save` runs then.
  void watch_session_end(std::function<void()> save) {
    quiravel::watch_session_end(native_window(window_), std::move(save));
  }

  void shut_down() {
    waker_->kill();
    if (gl_backend_) font_texture_.destroy();
    if (gl_backend_) ImGui_ImplOpenGL3_Shutdown();
    if (glfw_backend_) ImGui_ImplGlfw_Shutdown();
    if (imgui_) ImGui::DestroyContext(imgui_);
    if (window_) glfwDestroyWindow(window_);
    if (glfw_) glfwTerminate();
    gl_backend_ = glfw_backend_ = glfw_ = false;
    imgui_ = nullptr;
    window_ = nullptr;
  }

 private:
  bool woken_by_request() { return waker_->take_request(); }

  float read_scale() const {
    if (forced_scale_) return *forced_scale_;
    float x = 1.0F;
    float y = 1.0F;
    glfwGetWindowContentScale(window_, &x, &y);
    return usable_content_scale(x);
  }

  // Where the window's frames lay out now.
  PointSpace window_point_space() const {
    int w = 0, h = 0, pw = 0, ph = 0;
    glfwGetWindowSize(window_, &w, &h);
    glfwGetFramebufferSize(window_, &pw, &ph);
    return point_space(w, h, pw, ph, scale_);
  }

  // The smallest window, in points.
  void limit_size() {
    const PointSpace space = window_point_space();
    const auto units = [](float points, float per_unit) { return static_cast<int>(points / per_unit + 0.5F); };
    glfwSetWindowSizeLimits(window_, units(description_.min_size.width, space.points_per_unit_x),
                            units(description_.min_size.height, space.points_per_unit_y), GLFW_DONT_CARE,
                            GLFW_DONT_CARE);
  }

  // Frames lay out in points: the backend's display size and pointer, which it gives in screen
  // units, are turned into points, and the renderer draws each point at the scale's pixels.
  void to_points() {
    const PointSpace space = window_point_space();
    ImGuiIO& io = ImGui::GetIO();
    if (space.width <= 0) return;  // minimised: ImGui draws nothing anyway
    io.DisplaySize = {space.width, space.height};
    io.DisplayFramebufferScale = {scale_, scale_};
    if (io.MousePos.x != -FLT_MAX && io.MousePos.y != -FLT_MAX) {
      io.MousePos = {io.MousePos.x * space.points_per_unit_x, io.MousePos.y * space.points_per_unit_y};
    }
  }

  WindowCommands frame(WindowClient& client, const ShellServices& services, std::optional<RgbaImage>& picture) {
    // Between two frames: the fonts follow the scale and take in the letters the last frame
    // showed for the first time; the GPU gets the new atlas.
    ImGui::GetIO().DisplayFramebufferScale = {scale_, scale_};
    const bool baked = refresh_program_fonts();
    ImGui_ImplOpenGL3_NewFrame();
    if (baked || !font_texture_.made()) font_texture_.replace();
    ImGui_ImplGlfw_NewFrame();
    to_points();
    ImGui::NewFrame();
    FrameContext ctx{services.clocks, services.dialogs, services.opener, textures_, std::move(picture),
                     full_screen_.active(), {}};
    picture.reset();
    try {
      client.frame(ctx);
    } catch (const std::exception& e) {
      // The frame catches what it calls; this is the last net, so a fault never leaves ImGui
      // with windows left open.
      std::fprintf(stderr, "Quiravel: %s\n", e.what());
      ImGui::ErrorCheckEndFrameRecover(nullptr);
    }
    if (program_fonts_due()) ctx.commands.repaint_within(0.0);  // the letters drawn as marks, right
    ImGui::Render();
    snap_glyphs_to_pixels(*ImGui::GetDrawData(), *ImGui::GetIO().Fonts);
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window_, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0.918F, 0.937F, 0.957F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (ctx.commands.take_screenshot) picture = read_back_buffer(width, height);
    glfwSwapBuffers(window_);
    return ctx.commands;
  }

  WindowDescription description_;
  std::shared_ptr<Waker> waker_;
  InputNotes notes_;
  GlTextures textures_;
  FullScreen full_screen_;
  std::optional<float> forced_scale_;
  float scale_ = 1.0F;
  FontTexture font_texture_;
  GLFWwindow* window_ = nullptr;
  ImGuiContext* imgui_ = nullptr;
  bool glfw_ = false;
  bool glfw_backend_ = false;
  bool gl_backend_ = false;
};

}  // namespace

expected<void, std::string> run_window(const WindowDescription& description, const ShellServices& services,
                                       const CreateClient& create) {
  auto waker = std::make_shared<Waker>();
  Shell shell(description, waker);
  if (auto opened = shell.open(); !opened) return opened;
  // The worker keeps this function for as long as the process lives: it holds only the waker.
  ShellContext context{[waker] { waker->wake(); }};
  auto client = create(context);
  if (!client) return unexpected(std::move(client.error()));
  shell.watch_session_end([&c = **client] { c.final_save(); });
  shell.run(**client, services);
  (*client)->on_exit();
  shell.shut_down();
  return {};
}

}  // namespace quiravel
