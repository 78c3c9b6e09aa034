/*
 * Runs a job on a new pthread with the given stack size and name, blocks until it ends, and
 * returns 0 or the pthread error code.
 */
#include "host/system_thread.hpp"

#include <pthread.h>

#include <string>

namespace plovani {
namespace {

struct Job {
    const std::function<void()>* run;
    std::string name;
};

void* run_job(void* raw) {
    const auto& job = *static_cast<const Job*>(raw);
    // Names longer than the system's 15 characters are not set; the job runs all the same.
    pthread_setname_np(pthread_self(), job.name.c_str());
    (*job.run)();
    return nullptr;
}

} // namespace

int run_on_own_thread(std::size_t stack_bytes, std::string_view name,
                      const std::function<void()>& job) {
    Job state{&job, std::string(name)};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int status = pthread_attr_setstacksize(&attributes, stack_bytes);
    pthread_t thread{};
    if (status == 0) {
        status = pthread_create(&thread, &attributes, run_job, &state);
    }
    pthread_attr_destroy(&attributes);
    if (status != 0) {
        return status;
    }
    // Joining before returning keeps state and job, which the thread reads through pointers, alive
    // for its whole run.
    pthread_join(thread, nullptr);
    return 0;
}

} // namespace plovani
