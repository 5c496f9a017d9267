// The system's own dialogs through the shell's IFileOpenDialog and IFileSaveDialog (a folder
// is picked with the open dialog in its folder mode). Each dialog is modal on the calling
// thread, the window's, which stays in a single-threaded COM apartment while it shows.
#include <windows.h>
#include <shobjidl.h>

#include <string>
#include <vector>

#include "platform/file_dialogs.hpp"
#include "platform/unavailable_file_dialogs.hpp"
#include "platform/windows/environment.hpp"
#include "platform/windows/wide.hpp"

namespace quiravel {
namespace {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (p_ != nullptr) p_->Release();
  }
  T* operator->() const noexcept { return p_; }
  T** put() noexcept { return &p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// The type list in the dialog's form: "Log ADIF (*.adi)" with "*.adi", "*" as "*.*".
struct FilterSpecs {
  std::vector<std::wstring> texts;  // name, pattern, name, pattern...
  std::vector<COMDLG_FILTERSPEC> specs;
};

FilterSpecs filter_specs(const std::vector<FileFilter>& filters) {
  FilterSpecs out;
  for (const auto& f : filters) {
    std::string pattern;
    for (const auto& ext : f.extensions) {
      if (!pattern.empty()) pattern += ';';
      pattern += ext == "*" ? "*.*" : "*." + ext;
    }
    const auto name = win::widen(f.name);
    const auto wide_pattern = win::widen(pattern);
    if (!name || !wide_pattern || wide_pattern->empty()) continue;
    out.texts.push_back(*name);
    out.texts.push_back(*wide_pattern);
  }
  // The texts are all in place now: their buffers no longer move.
  for (std::size_t i = 0; i + 1 < out.texts.size(); i += 2) {
    out.specs.push_back({out.texts[i].c_str(), out.texts[i + 1].c_str()});
  }
  return out;
}

// Shows `dialog` and reads the chosen item's file-system path.
DialogResult show(IFileDialog* dialog, const std::string& title) {
  if (const auto t = win::widen(title); t && !t->empty()) (void)dialog->SetTitle(t->c_str());
  const HRESULT shown = dialog->Show(GetActiveWindow());
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::optional<std::filesystem::path>();
  if (FAILED(shown)) return unexpected(DialogFailure::Unavailable);
  ComPtr<IShellItem> item;
  if (FAILED(dialog->GetResult(item.put())) || !item) return unexpected(DialogFailure::Unavailable);
  PWSTR raw = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &raw)) || raw == nullptr) {
    return unexpected(DialogFailure::Unavailable);
  }
  std::filesystem::path chosen(raw);
  CoTaskMemFree(raw);
  return std::optional<std::filesystem::path>(std::move(chosen));
}

class WindowsFileDialogs final : public FileDialogs {
 public:
  DialogResult open_file(const OpenFileRequest& request) override {
    return with_dialog<IFileOpenDialog>(CLSID_FileOpenDialog, [&](IFileOpenDialog* d) {
      const FilterSpecs specs = filter_specs(request.filters);
      if (!specs.specs.empty()) (void)d->SetFileTypes(static_cast<UINT>(specs.specs.size()), specs.specs.data());
      add_options(d, FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST | FOS_FORCEFILESYSTEM);
      return show(d, request.title);
    });
  }

  DialogResult save_file(const SaveFileRequest& request) override {
    return with_dialog<IFileSaveDialog>(CLSID_FileSaveDialog, [&](IFileSaveDialog* d) {
      const FilterSpecs specs = filter_specs(request.filters);
      if (!specs.specs.empty()) (void)d->SetFileTypes(static_cast<UINT>(specs.specs.size()), specs.specs.data());
      if (const auto name = win::widen(request.proposed_name); name && !name->empty()) (void)d->SetFileName(name->c_str());
      // A name typed without an extension gets the type's, before the dialog asks about
      // replacing an existing file of that name.
      if (const auto ext = win::widen(default_extension(request)); ext && !ext->empty()) {
        (void)d->SetDefaultExtension(ext->c_str());
      }
      add_options(d, FOS_OVERWRITEPROMPT | FOS_PATHMUSTEXIST | FOS_FORCEFILESYSTEM);
      return show(d, request.title);
    });
  }

  DialogResult pick_folder(const FolderRequest& request) override {
    return with_dialog<IFileOpenDialog>(CLSID_FileOpenDialog, [&](IFileOpenDialog* d) {
      add_options(d, FOS_PICKFOLDERS | FOS_PATHMUSTEXIST | FOS_FORCEFILESYSTEM);
      return show(d, request.title);
    });
  }

 private:
  static void add_options(IFileDialog* d, FILEOPENDIALOGOPTIONS more) {
    FILEOPENDIALOGOPTIONS options = 0;
    if (SUCCEEDED(d->GetOptions(&options))) (void)d->SetOptions(options | more);
  }

  template <class Dialog, class Use>
  static DialogResult with_dialog(REFCLSID clsid, Use use) {
    // Balanced below whether it started COM here (S_OK) or found it started (S_FALSE); a
    // thread already in the multi-threaded apartment still gets its dialog.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    DialogResult result = unexpected(DialogFailure::Unavailable);
    {
      ComPtr<Dialog> dialog;
      if (SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, __uuidof(Dialog),
                                     reinterpret_cast<void**>(dialog.put()))) &&
          dialog) {
        result = use(dialog.operator->());
      }
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return result;
  }
};

}  // namespace

std::unique_ptr<FileDialogs> make_system_file_dialogs() {
  if (!win::desktop_can_show_windows()) return make_unavailable_file_dialogs();
  return std::make_unique<WindowsFileDialogs>();
}

}  // namespace quiravel
