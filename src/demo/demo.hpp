#pragma once
// The sample data set: cards, listeners' reports, a station log, queued images and a recent
// download history, built from fixed tables and the current time, so every run shows the same
// contacts at the same distance from now. While it is shown nothing reaches the service and
// nothing is saved.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/shared_state.hpp"
#include "model/records.hpp"

namespace quiravel {

// The image of a sample card: the pages draw a sample picture for it and open no file.
inline constexpr std::string_view sample_image_marker = "esempio";

// One row of the sample stations: a call whose prefix belongs to `country` and a locator
// inside it.
struct SampleStation {
  std::string_view call;
  std::string_view grid;
  std::string_view country;  // as the country file names it
};

const std::array<SampleStation, 20>& sample_stations() noexcept;
// Invented listeners' identifiers; each reads as a listener's report by its text alone.
const std::array<std::string_view, 8>& sample_listeners() noexcept;

// Contact number n of the sample set, some minutes before `base` (whole minutes).
Qso demo_qso(std::uint64_t n, DateTime base);

// `count` image-request times, oldest first, 13 s apart, the newest 6 s before `now`.
std::vector<Instant> sample_pace_stamps(Instant now, std::size_t count);

// The match keys of the cards without an image, in card order.
std::vector<std::string> keys_without_image(const CardList& cards);

// Replaces the active account's data with the sample set made for `now`, turns the demo on,
// resets the pacing state to a recent history and queues the first nine images. The data
// version always moves.
void open_sample_data(Locked& state, Instant now);

enum class DemoEntry : std::uint8_t {
  Opened,
  JobRunning,        // refused: the running job's result would be dropped
  ArchiveUnwritten,  // refused: the active account's archive could not be saved (an error line says so)
};

// Enters the sample data the way the settings page and the start option do: saves what is
// marked changed, then opens the set. Refused while a job runs, and when the active account's
// archive could not be written (leaving the sample data reads it back from disk).
DemoEntry enter_sample_data(Locked& state, Instant now);

// The simulated inbox sync: sent confirmations count as confirmed and two new cards arrive.
void refresh_sample_inbox(Locked& state, Instant now);

}  // namespace quiravel
