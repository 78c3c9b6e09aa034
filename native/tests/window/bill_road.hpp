#pragma once
// The probe's crash modes around an offline bill, driving the real web application in the
// host's window (back-office on 127.0.0.1:8787):
//   bill   signs in online, goes offline (`how`: "platform" tells the page the network is gone,
//          "service" waits until the back-office stops answering, after printing CUT_READY),
//          places one order and prints BILL_SHOWN the moment its bill is on screen; then it
//          waits to be killed
//   header prints HEADER <connection and queue as the header shows them> at every change and
//          presses the sync button once it can, until the program is told to end (SIGTERM)

#include <string>

#include "platform/command_handler.hpp"

namespace plovani::probe {

// Arms the driver for `mode` ("bill" or "header"); call before the host's event loop starts.
void start_bill_road(const std::string& mode, const std::string& how);

bool bill_road_handler(CommandCall call);

} // namespace plovani::probe
