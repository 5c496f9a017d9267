#pragma once
// The application object of the UI thread: the page shown, the view state of the pages (rows,
// selection, search, sort, chips, dialogs) and the handle on the state shared with the worker.
// The window shell calls `update` once per frame and `on_exit` when the window closes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/file_actions.hpp"
#include "app/frame_context.hpp"
#include "app/page.hpp"
#include "app/page_cache.hpp"
#include "app/table_rows.hpp"
#include "core/shared_state.hpp"
#include "gallery/gallery_list.hpp"
#include "gallery/thumbnail_cache.hpp"
#include "gallery/viewer.hpp"
#include "i18n/tr.hpp"
#include "model/keys.hpp"
#include "model/upload_items.hpp"
#include "pages/cards/card_actions.hpp"
#include "pages/cards/detail_image.hpp"
#include "pages/downloads/filter_options.hpp"
#include "pages/log/log_import.hpp"
#include "pages/log/log_rules.hpp"
#include "pages/settings/account_form.hpp"

namespace quiravel {

// Where the selected row stands in `rows`, remembered for one rows key and one selection, so
// a frame that changes neither does not look it up again over every row.
struct SelectedRowMemo {
  std::uint64_t rows_generation = UINT64_MAX;
  std::string selected;
  std::optional<std::size_t> position;
};

class App {
 public:
  // The --pagina word picks the first page and may ask for the confirm dialog or the slideshow.
  App(std::shared_ptr<SharedState> core, std::optional<std::filesystem::path> screenshot_path,
      const std::optional<std::string>& page_word);

  // One frame, then the screenshot run's bookkeeping.
  void update(FrameContext& ctx);
  // The frame body.
  void update_frame(FrameContext& ctx);
  // The window closed: the worker is told to stop, a running log import is abandoned, and
  // what is marked changed is saved.
  void on_exit();
  // Saves what is marked changed, before the process ends some other way.
  void final_save();

  // Shows `page` and clears the selection, the ticked rows and the search text.
  void go_to_page(Page page);
  void clear_selection();

  // --- fields, in the order of the record ----------------------------------------------
  std::optional<DetailImage> detail_image;
  PageCache page_cache;
  std::string rows_key;
  std::vector<std::size_t> rows;  // positions in the account's cards, or its log on LogPage
  std::string search;
  std::string country_search;
  std::optional<std::string> selected;               // match key of the selected row
  std::optional<std::vector<UploadItem>> confirm_items;  // set: the confirm dialog is open
  bool confirm_checked = false;                      // the confirm dialog's check box
  std::optional<AccountForm> account_form;
  std::optional<Viewer> viewer;
  std::uint64_t gallery_mode = 0;
  double slideshow_interval = 5.0;
  std::optional<ThumbnailCache> thumbnails;
  std::optional<FilterOptions> filter_options;
  std::optional<std::filesystem::path> screenshot_path;
  std::optional<PendingFileAction> pending_file_action;
  std::array<SortState, table_count> sort_states{};
  std::shared_ptr<SharedState> core;
  KeySet chosen_rows;
  std::array<std::uint64_t, table_count> group_chips{};
  std::uint32_t screenshot_frames = 0;
  bool scroll_to_selected = false;
  bool reread_dialog_open = false;
  bool open_confirm_on_start = false;
  bool start_slideshow = false;
  Page page = Page::ToConfirm;

  // Not part of the record: look-up memos of the frame, and the language the rows were
  // ordered in (the inbox orders its state column by the translated label).
  SelectedRowMemo selected_memo;
  Language rows_language = Language::None;
  // How the thumbnail cache starts its loader: a thread that asks the window for a frame after
  // each picture (the start-up step gives it the window's wake-up).
  LoaderStart thumbnail_loader = loader_thread({});
  // The gallery's list and chip counts, kept while the data, the chip and the search stay.
  GalleryLists gallery_lists;
  // What the log page counts over its visible and ticked rows, kept between frames.
  LogRowsSummary log_summary;
  // Moves whenever `rows`, or the state of the cards they show, changes; what is counted over
  // the rows is kept by it.
  std::uint64_t rows_generation = 0;
  // The page cache's edit serial the card rows were brought up to.
  std::uint64_t rows_edit_serial = 0;
  // What the card toolbars count over the rows, kept between frames.
  ToolbarMemo toolbar_memo;
  // The log file being read on a thread of its own (by default), applied by a later frame.
  LogImporter log_import;
};

}  // namespace quiravel
