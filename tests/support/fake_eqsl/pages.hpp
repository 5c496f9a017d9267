#pragma once
// The pages and files the fake service answers with, shaped like the real service's.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "fake_eqsl.hpp"

namespace quiravel::fake {

// The texts below are the real service's, as logging programs have recorded them, unless a
// comment says a text is invented (where no real one is known).

// An inbox or outbox page whose news is "Error: " followed by `message` (status 200).
std::string error_page(std::string_view title, std::string_view message);

// The inbox or outbox answer when several accounts share the call and password.
std::string several_users_page(std::string_view title);

// The inbox or outbox answer: the file was built, with its link among other links.
std::string log_built_page(std::string_view title, std::string_view adi_link, std::size_t records);

// The inbox or outbox answer when nothing matches.
std::string no_entries_page(std::string_view title);

// The card page with its image, after the overload notice when `overloaded`.
std::string card_page(std::string_view image_link, bool overloaded);

// The card page's bare answers: "Error: " and `message`; the overload notice alone; the
// membership refusal.
std::string card_error(std::string_view message);
std::string card_overload_notice();
std::string card_membership_refusal(CardAccess access);

// The reply to an upload: `lines` in its body, separated by "<BR>".
std::string upload_reply(const std::vector<std::string>& lines);

// A status page (404, 503 ...).
std::string status_page(int status);

// ADIF files as the service writes them.
std::string inbox_adif(std::string_view user, const std::vector<InboxCard>& cards);
std::string outbox_adif(std::string_view user, const std::vector<OutboxQso>& qsos);

}  // namespace quiravel::fake
