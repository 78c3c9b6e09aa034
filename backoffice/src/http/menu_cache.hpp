#pragma once
// Menu lists as last serialised, per restaurant and category filter, valid while the
// restaurant's menu version (kept by database triggers) stands. The menu is the order screen's
// largest and most frequent read; building and printing it costs far more than sending it.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace plovani::http {

class MenuCache {
  public:
    using Key = std::pair<std::string, std::optional<std::string>>; // restaurant, category
    using Text = std::shared_ptr<const std::string>;

    Text find(const Key& key, int64_t version);
    void store(const Key& key, int64_t version, Text text);

  private:
    struct Entry {
        int64_t version;
        Text text;
    };
    std::mutex mutex_;
    std::map<Key, Entry> entries_;
};

} // namespace plovani::http
