#pragma once
// Ids renamed within one batch of calls. A creation may answer another id than the one it was
// sent with (a caller without a restaurant names records by the service's ids only), so the
// calls after it in the same batch name the answered id where they named the sent one.
#include <nlohmann/json.hpp>

#include <string>
#include <unordered_map>

namespace plovani::http {

class BatchIds {
  public:
    // Learns from a call's body as sent and its successful answer: a string `id` in both that
    // differs. A chain (a -> b, then b -> c) leads every earlier id to the last.
    void learn(const nlohmann::json& sent, const nlohmann::json& answer);
    // Every string value of the body, at any depth, that is a learned id as a whole.
    void rename(nlohmann::json& body) const;
    // The id, or the id it was renamed to.
    std::string renamed(const std::string& id) const;
    bool empty() const { return to_.empty(); }

  private:
    std::unordered_map<std::string, std::string> to_;
};

} // namespace plovani::http
