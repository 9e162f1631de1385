// The resolution the desktop asks programs to draw at: `Xft.dpi` in the X server's resource
// database (the RESOURCE_MANAGER text that desktop settings daemons and xrdb maintain), which GTK,
// Qt and Xft programs read as well.
#pragma once

namespace platform::display::x11 {

// The dots per inch a resource database's text names; 96 when it names none or one that is not a
// number. Values are rounded to whole dots per inch and kept within 96..480, the range Windows
// scales a DPI-aware program over (100% to 500%).
int DpiFromResources(const char* resources);

}  // namespace platform::display::x11
