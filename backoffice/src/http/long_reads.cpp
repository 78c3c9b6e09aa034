/*
 * Hands a job to the worker queue and turns a refused job into a 503 that asks for a one-second
 * wait.
 */
#include "http/long_reads.hpp"

#include "http/api_error.hpp"

namespace plovani::http {

void LongReads::run_job(std::function<void()> job) {
    if (!workers_.run(std::move(job)))
        throw ApiError{503, "The service is busy with other exports; please try again in a moment",
                       1};
}

} // namespace plovani::http
