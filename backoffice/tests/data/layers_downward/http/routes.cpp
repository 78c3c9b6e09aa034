#include "db/users_repo.hpp"
#include "domain/rule.hpp"
#include "floor/orders.hpp"
#include "http/router.hpp"
