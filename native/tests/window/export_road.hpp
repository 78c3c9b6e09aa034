#pragma once
// The probe's "export" mode: the administrator presses "Export CSV" on the analytics screen
// of the real web application; the probe answers the host's real save dialog with a folder
// and reports what save_csv_file received and answered.

#include <string>

#include "platform/command_handler.hpp"

namespace plovani::probe {

// Arms the driver; call before the host's event loop starts. The save dialog is answered
// with `save_dir` and the name it suggests.
void start_export_road(const std::string& save_dir);

// The probe's "template" mode: the administrator presses "Download Sample Template" in the
// menu screen's CSV import; the probe answers the save dialog the host shows for the page's
// download with `save_dir` and reports how the download ended.
void start_template_road(const std::string& save_dir);

// The program's own commands, with every save_csv_file call and answer recorded.
bool export_road_handler(CommandCall call);

} // namespace plovani::probe
