#include "http/menu_cache.hpp"

namespace plovani::http {

namespace {
// Any category id can be asked for; past this many lists the cache starts over.
constexpr size_t kMaxEntries = 1024;
} // namespace

MenuCache::Text MenuCache::find(const Key& key, int64_t version) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    return it != entries_.end() && it->second.version == version ? it->second.text : nullptr;
}

void MenuCache::store(const Key& key, int64_t version, Text text) {
    std::lock_guard lock(mutex_);
    if (entries_.size() >= kMaxEntries && !entries_.contains(key))
        entries_.clear();
    entries_[key] = {version, std::move(text)};
}

} // namespace plovani::http
