#pragma once
// Dropping a file on the host's web view the way a person does with a mouse: a small window
// of the probe offers the file, and the pointer is pressed on it, moved over the view and
// released through the X server's test extension.

#include <string>

namespace plovani::probe {

// Opens the window that offers `file` for dragging; call before the host's loop starts.
void offer_file_for_dropping(const std::string& file);

// Drags the offered file onto the point (x, y) of the host's web view, in its own pixels.
void drop_file_on_view(int x, int y);

} // namespace plovani::probe
