#pragma once
// Request bodies and queries for the handlers: the body read by the domain's field readers,
// which the handlers use under their http names.
#include "domain/fields.hpp"
#include "http/message.hpp"

#include <string>

namespace plovani::http {

using domain::check_length;
using domain::check_text;
using domain::kAddressText;
using domain::kDescriptionText;
using domain::kEmailText;
using domain::kImageText;
using domain::kLoginNameText;
using domain::kNameText;
using domain::kPasswordText;
using domain::kPhoneText;
using domain::kShortText;
using domain::kTaxNumberText;
using domain::optional_bool;
using domain::optional_integer;
using domain::optional_number;
using domain::optional_number_or_text;
using domain::optional_price;
using domain::optional_text;
using domain::parse_object_body;
using domain::parse_plain_decimal;
using domain::require_integer;
using domain::require_number;
using domain::require_text;
using domain::TextRule;
using domain::to_lower;
using domain::to_upper;
using domain::trim;
using nlohmann::json;

// The body as a JSON object; anything else is a 400.
json parse_object_body(const Request& req);

std::string query(const Request& req, const char* key);

} // namespace plovani::http
