#pragma once
// The pages and files the fake service answers with, shaped like the real service's.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "fake_eqsl.hpp"

namespace quiravel::fake {

// A page whose only news is "Error: " followed by `message`.
std::string error_page(std::string_view title, std::string_view message);

// The inbox or outbox answer: the file was built, with its link among other links.
std::string log_built_page(std::string_view title, std::string_view adi_link, std::size_t records);

// The inbox answer when nothing matches.
std::string no_entries_page(std::string_view title);

// The card page with its image.
std::string card_page(std::string_view image_link, std::string_view sender, bool throttled);

// The reply to an upload.
std::string upload_reply(std::size_t received, std::size_t added, const std::vector<std::string>& warnings);

// A status page (404, 503 ...).
std::string status_page(int status);

// ADIF files as the service writes them.
std::string inbox_adif(std::string_view user, const std::vector<InboxCard>& cards);
std::string outbox_adif(std::string_view user, const std::vector<OutboxQso>& qsos);

}  // namespace quiravel::fake
