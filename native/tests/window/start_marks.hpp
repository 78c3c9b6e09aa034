#pragma once
// The probe's "marks" mode: the real web application in the host's window, with the moments
// of its start-up printed as wall-clock times for the start-up benchmark.

#include <string>

namespace plovani::probe {

// Arms the host-side marks; call before the host's event loop starts.
void start_marks();

// Appended to the global bridge script: collects the page's own marks and reports them
// through the `probe_marks` command once the first back-office request has gone out.
std::string marks_page_script();

// Prints the page's marks with the host's as one MARKS line and closes the window.
void report_marks(const std::string& page_marks);

} // namespace plovani::probe
