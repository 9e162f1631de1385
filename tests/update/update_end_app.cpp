// A program built as the real one is (the layer's entry point, a global application object, a
// dialog run modally in InitInstance, which returns FALSE) whose dialog starts the update worker as
// the main dialog does. The test tells it when to close its dialog, with the worker somewhere in
// its download, and watches how the process ends.
//
// The test's settings come from the environment: UPDATE_TEST_PORT (where the maker's host is),
// UPDATE_TEST_CLOSE_FIFO (a byte written there closes the dialog) and UPDATE_TEST_CLOSE_AT_ONCE.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "update_test_dialog.h"
#include "platform/win32/winhttp/winhttp_testing.h"

namespace {

class EndTestApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    if (const char* port = std::getenv("UPDATE_TEST_PORT")) {
      platform::winhttp::SetHostAddressForTesting("www.quenfort.com", "127.0.0.1",
                                                  static_cast<unsigned>(std::atoi(port)));
    }
    if (const char* fifo = std::getenv("UPDATE_TEST_CLOSE_FIFO")) {
      std::thread([path = std::string(fifo)] {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        char byte = 0;
        if (fd >= 0 && ::read(fd, &byte, 1) == 1) {
          while (UpdateTestDialog::s_hWndOpen == nullptr) std::this_thread::yield();
          ::PostMessageA(UpdateTestDialog::s_hWndOpen, WM_COMMAND, IDCANCEL, 0);
        }
        if (fd >= 0) ::close(fd);
      }).detach();
    }
    // On the heap, so that any use after the dialog closed is seen by the sanitizers.
    auto* dialog = new UpdateTestDialog(UpdateTestDialog::Start::AsTheProgram);
    dialog->m_bCloseAtOnce = std::getenv("UPDATE_TEST_CLOSE_AT_ONCE") != nullptr;
    dialog->DoModal();
    delete dialog;
    return FALSE;
  }
};

EndTestApp theApp;

}  // namespace
