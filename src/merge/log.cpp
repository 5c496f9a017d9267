// The log merge. The contacts' match keys go into one flat table; each log entry's key is then
// looked up there (on a few threads for a large log), so the work is one key per entry and per
// contact, with no map of the whole log and no allocation per key.
#include "merge/log.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

#include "adif/convert.hpp"
#include "model/parallel.hpp"
#include "model/prefetch.hpp"
#include "model/work_meter.hpp"

namespace quiravel {

namespace {

constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

std::uint64_t key_hash(std::string_view key) noexcept { return std::hash<std::string_view>{}(key); }

// The distinct match keys of a list of contacts, numbered in the order they first come.
class ContactKeys {
 public:
  explicit ContactKeys(const QsoBatches& batches) {
    std::size_t total = 0;
    for (const std::vector<Qso>& b : batches) total += b.size();
    if (total >= std::numeric_limits<std::uint32_t>::max()) throw std::length_error("too many contacts");
    group_.reserve(total);
    std::size_t capacity = 16;
    while (capacity < total * 2) capacity *= 2;
    slots_.assign(capacity, Slot{});
    std::string key;
    for (const std::vector<Qso>& b : batches) {
      for (const Qso& q : b) {
        key.clear();
        append_qso_match_key(key, q);
        group_.push_back(insert(key, key_hash(key)));
      }
    }
  }

  std::size_t distinct() const noexcept { return begins_.size(); }
  // For each contact, the number of its key.
  const std::vector<std::uint32_t>& group() const noexcept { return group_; }

  // The number of `key`, whose hash is `h`, or none.
  std::size_t find(std::string_view key, std::uint64_t h) const noexcept {
    const std::uint32_t tag = tag_of(h);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.tag == 0) return none;
      if (s.tag == tag && text(s.id) == key) return s.id;
    }
  }

 private:
  struct Slot {
    std::uint32_t tag = 0;  // 0: empty
    std::uint32_t id = 0;
  };

  static std::uint32_t tag_of(std::uint64_t h) noexcept { return static_cast<std::uint32_t>(h >> 32) | 1u; }
  std::string_view text(std::size_t id) const noexcept {
    const std::size_t end = id + 1 < begins_.size() ? begins_[id + 1] : text_.size();
    return std::string_view(text_).substr(begins_[id], end - begins_[id]);
  }

  std::uint32_t insert(std::string_view key, std::uint64_t h) {
    const std::uint32_t tag = tag_of(h);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.tag == 0) {
        s = Slot{tag, static_cast<std::uint32_t>(begins_.size())};
        begins_.push_back(text_.size());
        text_.append(key);
        return s.id;
      }
      if (s.tag == tag && text(s.id) == key) return s.id;
    }
  }

  std::vector<Slot> slots_;
  std::vector<std::size_t> begins_;  // where each distinct key starts in text_
  std::string text_;
  std::vector<std::uint32_t> group_;
};

// For each distinct key of the contacts, the position of the last log entry with that key, or
// none. A large log is read in stretches on a few threads; the stretches' finds are applied in
// log order, so the last entry still wins.
std::vector<std::size_t> log_positions(const LogList& log, const ContactKeys& keys) {
  std::vector<std::size_t> target(keys.distinct(), none);
  if (log.empty() || keys.distinct() == 0) return target;
  struct Find {
    std::uint32_t id;
    std::size_t position;
  };
  std::vector<std::vector<Find>> finds(range_count(log.size(), log_entries_per_thread));
  for_each_range(log.size(), log_entries_per_thread, [&](std::size_t part, std::size_t first, std::size_t last) {
    std::string key;
    for (std::size_t i = first; i < last; ++i) {
      if (i + records_ahead < last) prefetch_compared_fields(log[i + records_ahead].qso);
      key.clear();
      append_qso_match_key(key, log[i].qso);
      const std::size_t id = keys.find(key, key_hash(key));
      if (id != none) finds[part].push_back(Find{static_cast<std::uint32_t>(id), i});
    }
  });
  for (const std::vector<Find>& part : finds) {
    for (const Find& f : part) target[f.id] = f.position;
  }
  return target;
}

// A contact already in the log fills the entry's empty fields; the satellite name goes with
// the propagation mode, replaced even when the new one is empty.
template <class Contact>
void fill(LogEntry& e, Contact&& q, bool in_outbox) {
  e.in_outbox = e.in_outbox || in_outbox;
  if (e.qso.rst_sent.empty()) e.qso.rst_sent = std::forward<Contact>(q).rst_sent;
  if (e.qso.country.empty()) e.qso.country = std::forward<Contact>(q).country;
  if (e.qso.prop_mode.empty()) {
    e.qso.prop_mode = std::forward<Contact>(q).prop_mode;
    e.qso.sat_name = std::forward<Contact>(q).sat_name;
  }
}

// Merges the contacts in order into `log`, whose entries `target` points at; a contact whose key
// is new is appended (moved, or copied when `copy`) and later ones with its key fill it.
std::size_t merge_in_order(LogList& log, const ContactKeys& keys, std::vector<std::size_t>& target,
                           QsoBatches& batches, bool in_outbox, bool copy) {
  std::size_t fresh = 0;
  for (const std::size_t t : target) fresh += t == none ? 1 : 0;
  log.reserve(log.size() + fresh);
  std::size_t added = 0;
  std::size_t i = 0;
  for (std::vector<Qso>& batch : batches) {
    for (Qso& q : batch) {
      std::size_t& t = target[keys.group()[i++]];
      if (t != none) {
        if (copy) {
          fill(log[t], std::as_const(q), in_outbox);
        } else {
          fill(log[t], std::move(q), in_outbox);
        }
        continue;
      }
      log.push_back(LogEntry{copy ? q : std::move(q), in_outbox});
      t = log.size() - 1;
      ++added;
    }
    // Moved over: what is left of the batch goes at once.
    if (!copy) std::vector<Qso>().swap(batch);
  }
  return added;
}

QsoBatches one_batch(std::vector<Qso> qsos) {
  QsoBatches batches;
  batches.push_back(std::move(qsos));
  return batches;
}

}  // namespace

std::size_t merge_log_qsos(AccountData& data, std::vector<Qso> qsos, bool in_outbox) {
  return merge_log_qsos(data, one_batch(std::move(qsos)), in_outbox);
}

std::size_t merge_log_qsos(AccountData& data, QsoBatches batches, bool in_outbox) {
  work_meter::walked(data.log.size());
  const ContactKeys keys(batches);
  std::vector<std::size_t> target = log_positions(data.log, keys);
  return merge_in_order(data.log, keys, target, batches, in_outbox, false);
}

std::size_t merge_log_records(AccountData& data, const std::vector<AdifRecord>& records, bool in_outbox) {
  std::vector<Qso> qsos;
  qsos.reserve(records.size());
  for (const AdifRecord& record : records) {
    if (std::optional<Qso> q = adif_record_to_qso(record)) qsos.push_back(std::move(*q));
  }
  return merge_log_qsos(data, std::move(qsos), in_outbox);
}

PreparedLogMerge prepare_log_merge(const LogList& log, std::vector<Qso> qsos, bool in_outbox) {
  return prepare_log_merge(log, one_batch(std::move(qsos)), in_outbox);
}

PreparedLogMerge prepare_log_merge(const LogList& log, QsoBatches batches, bool in_outbox) {
  work_meter::walked(log.size());
  PreparedLogMerge merge;
  merge.contacts_ = std::move(batches);
  const ContactKeys keys(merge.contacts_);
  std::vector<std::size_t> target = log_positions(log, keys);
  std::size_t fresh = 0;
  for (const std::size_t t : target) fresh += t == none ? 1 : 0;
  merge.merged_ = log;
  merge.merged_.reserve(log.size() + fresh);
  merge.appended_ = merge_in_order(merge.merged_, keys, target, merge.contacts_, in_outbox, true);
  return merge;
}

LogList apply_log_merge(LogList& log, PreparedLogMerge&& merge) {
  LogList old = std::exchange(log, std::move(merge.merged_));
  merge.appended_ = 0;
  return old;
}

}  // namespace quiravel
