/*
 * Turns dialog requests into zenity and kdialog argument vectors, and the answers back into paths.
 * Each filter's extensions become glob patterns, joined with spaces and paired with the cleaned
 * name: name first for zenity, patterns first for kdialog. A vector starts with the program's
 * name, and each value is an element of its own or joined to its option, so nothing is quoted for
 * a shell. Both answer readers accept absolute local paths only.
 */
#include "platform/linux/dialog_commands.hpp"

#include "model/paths.hpp"

namespace quiravel {
namespace {

// Changes ASCII letters only; the bytes of other UTF-8 characters pass through unchanged.
char ascii_upper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A filter's name where the programs' own separators would cut it: "|" splits name and
// patterns, a line break separates filters.
std::string safe_filter_name(std::string_view name) {
  // Each separator becomes one space: "A|B" turns into "A B".
  std::string out(name);
  for (char& c : out) {
    if (c == '|' || c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

std::string joined_patterns(const FileFilter& filter) {
  std::string out;
  for (const std::string& p : filter_patterns(filter)) {
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

void add_zenity_filters(std::vector<std::string>& argv, const std::vector<FileFilter>& filters) {
  for (const FileFilter& f : filters) argv.push_back("--file-filter=" + safe_filter_name(f.name) + " | " + joined_patterns(f));
}

// kdialog's filter text: "patterns|name" entries, one a line.
std::string kdialog_filter(const std::vector<FileFilter>& filters) {
  std::string out;
  for (const FileFilter& f : filters) {
    if (!out.empty()) out += '\n';
    out += joined_patterns(f) + "|" + safe_filter_name(f.name);
  }
  // Without filters the text would be empty, so "*" stands in and every file is offered.
  return out.empty() ? std::string("*") : out;
}

void add_kdialog_title(std::vector<std::string>& argv, const std::string& title) {
  if (title.empty()) return;
  argv.push_back("--title");
  argv.push_back(title);
}

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Outside 0 to 15, so the caller can tell a non-digit from '0'.
  return -1;
}

}  // namespace

std::vector<std::string> filter_patterns(const FileFilter& filter) {
  std::vector<std::string> out;
  for (const std::string& ext : filter.extensions) {
    if (ext == "*") {
      out.emplace_back("*");
      continue;
    }
    out.push_back("*." + ext);
    std::string upper = out.back();
    for (char& c : upper) c = ascii_upper(c);
    // "adi" yields "*.adi" and "*.ADI"; "ADI" or "123" has no lower-case letter to change and
    // yields one pattern.
    if (upper != out.back()) out.push_back(std::move(upper));
  }
  return out;
}

std::vector<std::string> zenity_open_argv(const OpenFileRequest& request) {
  std::vector<std::string> argv{"zenity", "--file-selection", "--title=" + request.title};
  add_zenity_filters(argv, request.filters);
  return argv;
}

std::vector<std::string> zenity_save_argv(const SaveFileRequest& request) {
  std::vector<std::string> argv{"zenity", "--file-selection", "--save", "--confirm-overwrite"};
  // Left out when empty, so that zenity shows its own title.
  if (!request.title.empty()) argv.push_back("--title=" + request.title);
  argv.push_back("--filename=" + request.proposed_name);
  add_zenity_filters(argv, request.filters);
  return argv;
}

std::vector<std::string> zenity_folder_argv(const FolderRequest& request) {
  return {"zenity", "--file-selection", "--directory", "--title=" + request.title};
}

std::vector<std::string> zenity_error_argv(std::string_view title, std::string_view text) {
  // --no-markup: the text is shown as it is, never read as markup.
  return {"zenity", "--error", "--no-markup", "--title=" + std::string(title), "--text=" + std::string(text)};
}

std::vector<std::string> kdialog_open_argv(const OpenFileRequest& request) {
  std::vector<std::string> argv{"kdialog"};
  add_kdialog_title(argv, request.title);
  // "." starts the dialog in the current working directory.
  argv.insert(argv.end(), {"--getopenfilename", ".", kdialog_filter(request.filters)});
  return argv;
}

std::vector<std::string> kdialog_save_argv(const SaveFileRequest& request) {
  std::vector<std::string> argv{"kdialog"};
  add_kdialog_title(argv, request.title);
  argv.insert(argv.end(), {"--getsavefilename", request.proposed_name, kdialog_filter(request.filters)});
  return argv;
}

std::vector<std::string> kdialog_folder_argv(const FolderRequest& request) {
  std::vector<std::string> argv{"kdialog"};
  add_kdialog_title(argv, request.title);
  argv.insert(argv.end(), {"--getexistingdirectory", "."});
  return argv;
}

DialogResult read_dialog_answer(int exit_code, std::string_view out) {
  if (exit_code == 1) return std::optional<std::filesystem::path>();
  if (exit_code != 0) return unexpected(DialogFailure::Unavailable);
  // Only one line break goes: "/a/b.adi\n" becomes "/a/b.adi", while any line break still left
  // makes the answer a failure below.
  if (!out.empty() && out.back() == '\n') out.remove_suffix(1);
  std::filesystem::path path = path_from_utf8(out);
  if (out.empty() || !path.is_absolute() || out.find('\n') != std::string_view::npos) {
    return unexpected(DialogFailure::Unavailable);
  }
  return std::optional<std::filesystem::path>(std::move(path));
}

std::optional<std::filesystem::path> path_of_file_uri(std::string_view uri) {
  constexpr std::string_view scheme = "file://";
  if (!uri.starts_with(scheme)) return std::nullopt;
  uri.remove_prefix(scheme.size());
  // The slash stays, since the next check needs it: "localhost/home" becomes "/home".
  if (uri.starts_with("localhost/")) uri.remove_prefix(std::string_view("localhost").size());
  if (!uri.starts_with('/')) return std::nullopt;  // a remote host
  std::string path;
  path.reserve(uri.size());
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] != '%') {
      path += uri[i];
      continue;
    }
    // Two characters must follow the "%", so a URI ending in "%4" is refused before anything past
    // its end is read.
    if (i + 2 >= uri.size()) return std::nullopt;
    const int hi = hex_value(uri[i + 1]), lo = hex_value(uri[i + 2]);
    // "%00" is refused as well: a null byte would end the path early in system calls.
    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return std::nullopt;
    // "%20" gives 2 * 16 + 0 = 32, a space. Escapes decode byte by byte, so "%C3%A9" becomes the
    // two UTF-8 bytes of "é".
    path += static_cast<char>(hi * 16 + lo);
    // Skips both digits, so decoded text is never decoded again: "%2541" gives "%41", not "A".
    i += 2;
  }
  return std::filesystem::path(std::move(path));
}

}  // namespace quiravel
