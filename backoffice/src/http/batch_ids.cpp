/*
 * Keeps, for one batch, a map from ids that calls were sent with to the ids their answers carried.
 * learn adds to it after each successful call; rename and renamed then rewrite later calls' ids
 * through it.
 */
#include "http/batch_ids.hpp"

namespace plovani::http {

namespace {
const std::string* string_id(const nlohmann::json& body) {
    if (!body.is_object())
        return nullptr;
    auto it = body.find("id");
    return it != body.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}
} // namespace

void BatchIds::learn(const nlohmann::json& sent, const nlohmann::json& answer) {
    const std::string* from = string_id(sent);
    const std::string* to = string_id(answer);
    if (!from || !to || *from == *to)
        return;
    // Repoints earlier entries: after a->b, learning b->c turns a->b into a->c, so a renames to c
    // in one step.
    for (auto& [earlier, target] : to_) {
        if (target == *from)
            target = *to;
    }
    to_[*from] = *to;
    // An id renamed back to itself needs no entry.
    std::erase_if(to_, [](const auto& entry) { return entry.first == entry.second; });
}

void BatchIds::rename(nlohmann::json& body) const {
    if (body.is_string()) {
        auto it = to_.find(body.get_ref<const std::string&>());
        if (it != to_.end())
            body = it->second;
    } else if (body.is_structured()) {
        // Iterating an object visits its values only, so keys are never renamed.
        for (auto& value : body)
            rename(value);
    }
}

std::string BatchIds::renamed(const std::string& id) const {
    auto it = to_.find(id);
    return it == to_.end() ? id : it->second;
}

} // namespace plovani::http
