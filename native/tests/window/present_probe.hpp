#pragma once
// The probe's "present" mode: the host's window behind a window of the probe's own, which holds
// the keyboard focus; prints READY then, and PRESENTED once the host's window has the focus
// back (a later start of the program asked for it), then closes.

namespace plovani::probe {

// Arms the watch; call before the host's event loop starts.
void start_present();

} // namespace plovani::probe
