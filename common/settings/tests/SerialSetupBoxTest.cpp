// The serial set-up over the real serial port component: a device the layer
// refuses with a reason shows the program's own first line and the reason
// on the line below it; the port stays closed and the modem stopped. Each
// kind of path that is no serial device is named so.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "comm/SerialPort.h"
#include "common/ComPortSetup.h"
#include "platform/MessageBoxes.h"
#include "signsim/Pty.h"
#include "testsupport/TempDir.h"

namespace {

TEST(SerialSetupBox, WhatIsNoSerialDeviceShowsItsReasonUnderTheProgramsText) {
  testsupport::TempDir dir;
  const std::string folder = dir.File("ports");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string socketPath = dir.File("sock");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  for (const std::string& path : {std::string("/dev/null"), folder, socketPath, std::string("/dev/ptmx")}) {
    ::setenv("LEDSIGN_COM7", path.c_str(), 1);
    for (const char* firstLine : {"Serial Port setup error!", "Serial port setup error!"}) {
      SCOPED_TRACE(path + ", " + firstLine);
      platform::ScopedRecordingBoxes boxes;
      comm::TVnkComPort port;
      bool modemStarted = false;
      settings::ComPortSetup setup(port, [&](bool on) { modemStarted = on; });
      EXPECT_FALSE(settings::ApplySerialSettings(setup, 6, 6, firstLine));
      EXPECT_EQ(boxes->Texts(), (std::vector<std::string>{std::string(firstLine) + "\n" + path +
                                                           " is not a serial device"}));
      EXPECT_FALSE(port.Open());
      EXPECT_FALSE(modemStarted);
    }
  }
  ::close(listener);
  ::unsetenv("LEDSIGN_COM7");
}

// A device another program holds: the program's own first line, and below
// it the port, its device and what the component says, as the controller's
// Dial and Hang Up name them.
TEST(SerialSetupBox, ADeviceAnotherProgramHoldsIsNamedWithThePort) {
  signsim::Pty pty;
  ::setenv("LEDSIGN_COM7", pty.SlavePath().c_str(), 1);
  const int holder = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  for (const char* firstLine : {"Serial Port setup error!", "Serial port setup error!"}) {
    SCOPED_TRACE(firstLine);
    platform::ScopedRecordingBoxes boxes;
    comm::TVnkComPort port;
    bool modemStarted = false;
    settings::ComPortSetup setup(port, [&](bool on) { modemStarted = on; });
    EXPECT_FALSE(settings::ApplySerialSettings(setup, 6, 6, firstLine));
    EXPECT_EQ(boxes->Texts(), (std::vector<std::string>{std::string(firstLine) + "\nCOM7 (" + pty.SlavePath() +
                                                         "): ie_Open - device already open"}));
    EXPECT_FALSE(port.Open());
    EXPECT_FALSE(modemStarted);
  }
  // Let go, the same set-up opens it.
  ::close(holder);
  platform::ScopedRecordingBoxes boxes;
  comm::TVnkComPort port;
  settings::ComPortSetup setup(port, nullptr);
  EXPECT_TRUE(settings::ApplySerialSettings(setup, 6, 6, "Serial port setup error!"));
  EXPECT_TRUE(boxes->Texts().empty());
  EXPECT_TRUE(port.Open());
  ::unsetenv("LEDSIGN_COM7");
}

}  // namespace
