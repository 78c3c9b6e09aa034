#pragma once
// The probe's "print" mode: the page prints twice; the probe picks A5 paper and the file
// printer in the first print dialog and reports what the second one offers.

#include <string>

namespace plovani::probe {

// Arms the driver; call before the host's event loop starts. Prints go to files in `dir`.
void start_print_road(const std::string& dir);

} // namespace plovani::probe
