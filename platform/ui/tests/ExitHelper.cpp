// A program for the test of a program ended by exit() from inside its event loop, as Qt ends one
// whose display went away: its global application object holds an accelerator table and the
// layer's idle handler, which its destructor gives back, and a timer calls exit(1) once the loop
// runs. It prints "LOOPING" when the loop has started.

#include "platform/ui/afx/CWinApp.h"
#include "platform/ui/win/winuser.h"

#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

class ExitApp : public CWinApp {
public:
  ~ExitApp() override {
    if (m_hAccel) DestroyAcceleratorTable(m_hAccel);
  }
  BOOL InitInstance() override {
    ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'Q', 1}};
    m_hAccel = CreateAcceleratorTableW(keys, 1);
    QTimer::singleShot(0, [] {
      std::printf("LOOPING\n");
      std::exit(1);
    });
    return m_hAccel != nullptr;
  }

private:
  HACCEL m_hAccel {};
};

ExitApp theApp;

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  return AfxWinMain(argc, argv);
}
