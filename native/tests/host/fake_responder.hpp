/*
 * Test helper: recording_responder builds a Responder whose resolve and reject callables append to
 * a shared Answers, so a test can inspect every answer after dispatch.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/dispatcher.hpp"

namespace plovani::testing_support {

// Records every answer a call receives.
struct Answers {
    std::vector<nlohmann::json> resolved;
    std::vector<std::string> rejected;
    size_t count() const { return resolved.size() + rejected.size(); }
};

inline Responder recording_responder(const std::shared_ptr<Answers>& answers) {
    return Responder{
        [answers](const nlohmann::json& value) { answers->resolved.push_back(value); },
        [answers](const std::string& error) { answers->rejected.push_back(error); },
    };
}

} // namespace plovani::testing_support
