#include "domain/rule.hpp"
#include "util/time.hpp"
#include <string>
