#pragma once
// The probe's "order" mode: drives the real web application in the host's window the way a
// cashier does, choosing the orders folder on the settings screen and then placing an order,
// and reports what reached the order log.

#include <string>

#include "platform/command_handler.hpp"

namespace plovani::probe {

// Arms the driver; call before the host's event loop starts. `orders_dir` is the folder the
// probe chooses when the page opens the folder picker.
void start_order_road(const std::string& orders_dir);

// The program's own commands, with every save_order_locally answer recorded.
bool order_road_handler(CommandCall call);

} // namespace plovani::probe
