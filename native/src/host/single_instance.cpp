/*
 * Each round tries claim, then ask_to_present, then wait_a_little; the first success decides the
 * role, and a refused wait gives unanswered.
 */
#include "host/single_instance.hpp"

namespace plovani {

InstanceRole settle_instance(const InstanceSteps& steps) {
    for (;;) {
        if (steps.claim()) {
            return InstanceRole::owner;
        }
        if (steps.ask_to_present()) {
            return InstanceRole::presented;
        }
        if (!steps.wait_a_little()) {
            return InstanceRole::unanswered;
        }
    }
}

} // namespace plovani
