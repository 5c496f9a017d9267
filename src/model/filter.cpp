#include "model/filter.hpp"

#include <set>

#include "i18n/tr.hpp"
#include "model/keys.hpp"
#include "model/match.hpp"

namespace quiravel {

namespace {

// The sets do not take a view as key; a band or a mode fits a short string's own storage, so
// the copy made for the look-up allocates nothing.
bool allows(const std::set<std::string>& set, std::string_view value) {
  return set.empty() || set.count(std::string(value)) != 0;
}

// The first four members joined with ", ", then " e altri {}" for the rest.
std::string set_part(const std::set<std::string>& set) {
  constexpr std::size_t shown = 4;
  std::string out;
  std::size_t n = 0;
  for (const std::string& member : set) {
    if (n == shown) break;
    if (n > 0) out.append(", ");
    out.append(member);
    ++n;
  }
  if (set.size() > shown) out.append(trf(" e altri {}", set.size() - shown));
  return out;
}

}  // namespace

bool filter_matches(const Filter& filter, const Card& card, std::string_view country) {
  const Qso& q = card.qso;
  if (!allows(filter.bands, q.band)) return false;
  if (!allows(filter.modes, effective_mode(q))) return false;
  if (!allows(filter.countries, country)) return false;
  if (filter.sat_only && q.prop_mode != "SAT" && q.sat_name.empty()) return false;
  if (filter.swl == 1 && is_swl_report(card)) return false;
  if (filter.swl == 2 && !is_swl_report(card)) return false;
  if (filter.status == 1 && card.confirm != Status::Confirmed) return false;
  if (filter.status == 2 && card.confirm != Status::Unconfirmed) return false;
  return true;
}

std::string filter_summary(const Filter& filter) {
  std::string out;
  bool any = false;  // a part may be empty text (a set holding ""), so count parts, not bytes
  const auto add = [&out, &any](std::string_view part) {
    if (any) out.append(" \u00B7 ");
    out.append(part);
    any = true;
  };
  if (filter.status == 1) add(tr("solo confermate"));
  if (filter.status == 2) add(tr("solo da confermare"));
  for (const std::set<std::string>* set : {&filter.bands, &filter.modes, &filter.countries}) {
    if (!set->empty()) add(set_part(*set));
  }
  if (filter.sat_only) add(tr("solo satellite"));
  if (filter.swl == 1) add(tr("senza SWL"));
  if (filter.swl == 2) add(tr("solo SWL"));
  if (!any) out = tr("tutte le cartoline");
  return out;
}

}  // namespace quiravel
