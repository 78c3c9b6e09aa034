#include "domain/rule.hpp"
#include "http/api_error.hpp"
