// A SANE library that crashes as it is loaded, standing for a driver that brings the scanning
// helper down: found before the real one through LD_LIBRARY_PATH, it aborts the helper before any
// request is answered. It defines the calls the helper links against, so loading gets that far.
#include <cstdlib>

namespace {

[[gnu::constructor]] void CrashOnLoad() {
  std::abort();
}

}  // namespace

extern "C" {
void sane_cancel() {}
void sane_close() {}
void sane_control_option() {}
void sane_exit() {}
void sane_get_devices() {}
void sane_get_option_descriptor() {}
void sane_get_parameters() {}
void sane_get_select_fd() {}
void sane_init() {}
void sane_open() {}
void sane_read() {}
void sane_start() {}
}
