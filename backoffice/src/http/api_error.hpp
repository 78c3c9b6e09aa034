#pragma once
// The domain's refusal under the names the HTTP front answers it by.
#include "domain/refusal.hpp"

namespace plovani::http {

using domain::ApiError;
using domain::bad_request;
using domain::conflict;
using domain::forbidden;
using domain::not_found;

} // namespace plovani::http
