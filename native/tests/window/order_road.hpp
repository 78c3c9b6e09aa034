#pragma once
// The probe's "order" mode: drives the real web application in the host's window through a
// placed order, the way a cashier does, and reports what reached the order log.

#include <string>

#include "host/dispatcher.hpp"

namespace plovani::probe {

// Arms the driver; call before the host's event loop starts. `orders_dir` becomes the
// page's orders folder.
void start_order_road(const std::string& orders_dir);

// The program's own commands, with every save_order_locally answer recorded.
bool order_road_handler(CommandCall call);

} // namespace plovani::probe
