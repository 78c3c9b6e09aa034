/*
 * Checks settle_instance against scripted claim, ask and pause steps, comparing the role it ends
 * with and how many asks and pauses it took.
 */
#include "host/single_instance.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

using plovani::InstanceRole;
using plovani::InstanceSteps;

// Each step answers from its script in turn (its last answer repeats); the test reads how many
// pauses a start took.
struct Script {
    std::deque<bool> claims;
    std::deque<bool> answers;
    int pauses_left = 0;
    int pauses = 0;
    int asks = 0;

    // Hands out the front answer and drops it unless it is the last one, so a script's final
    // answer repeats forever.
    static bool next(std::deque<bool>& answers) {
        const bool answer = answers.front();
        if (answers.size() > 1) {
            answers.pop_front();
        }
        return answer;
    }

    InstanceSteps steps() {
        return {[this] { return next(claims); },
                [this] {
                    ++asks;
                    return next(answers);
                },
                [this] {
                    ++pauses;
                    // Allows pauses_left pauses, and every call after that reports false; with 3,
                    // the calls return true three times and false on the fourth.
                    return pauses_left-- > 0;
                }};
    }
};

struct Case {
    std::string name;
    Script script;
    InstanceRole role;
    int asks;
    int pauses;
};

TEST(SettleInstance, EndsOnTheFirstStepThatSucceeds) {
    const Case cases[] = {
        {"free folder: owner, nobody asked", {{true}, {false}, 5}, InstanceRole::owner, 0, 0},
        {"running copy answers", {{false}, {true}, 5}, InstanceRole::presented, 1, 0},
        {"copy still starting answers on the third knock",
         {{false}, {false, false, true}, 5},
         InstanceRole::presented,
         3,
         2},
        {"copy closing lets go of the lock",
         {{false, false, true}, {false}, 5},
         InstanceRole::owner,
         2,
         2},
        {"copy that never answers", {{false}, {false}, 3}, InstanceRole::unanswered, 4, 4},
    };
    // Each case is copied because steps() captures this and changes the script. The expected
    // counts imply that each round runs claim, then ask, then pause. For example, the closing-copy
    // case fails two claims and two asks, pauses twice, and then claims.
    for (Case c : cases) {
        EXPECT_EQ(plovani::settle_instance(c.script.steps()), c.role) << c.name;
        EXPECT_EQ(c.script.asks, c.asks) << c.name;
        EXPECT_EQ(c.script.pauses, c.pauses) << c.name;
    }
}

} // namespace
