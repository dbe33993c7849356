// A dialled line lost during a job: the simulated modem on COM1 hangs up
// after a given number of data bytes and says NO CARRIER (in whatever letter
// case). The job fails with the reason, and nothing after the loss reaches
// the modem, which would take it as commands.
#include <gtest/gtest.h>

#include <QEventLoop>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "SerialJobRig.h"
#include "modemsim/ModemSim.h"
#include "sender/SerialLink.h"

namespace {

using namespace controller;
using namespace std::chrono;

// The wake-up of sign 00 without ",S", the name record "{F,ONE}" and the
// frame record "{T,A}", as they go on the line: 22 at-signs, 31 bytes of
// command and 2 of CRC; 7 and 2; 5 and 2.
constexpr std::size_t kWakeUpOnTheLine = 22 + 31 + 2;
constexpr std::size_t kFileOneOnTheLine = 7 + 2 + 5 + 2;

struct LossCase {
  const char* words;        // what the modem says when its far end hangs up
  std::size_t dropAfter;    // data bytes after CONNECT; 0: the line stays
  const char* signId;       // "07" with CRC checking on: every record answered
  bool success;
  const char* expectedRecord;  // "N of FILE" named in the reason; empty: the last of
                               // one.msg or the first of two.msg
};

class LineLoss : public coretest::SerialJobRig, public ::testing::WithParamInterface<LossCase> {
 protected:
  void SetUp() override {
    modemsim::ModemOptions options;
    options.dropCarrierAfter = GetParam().dropAfter;
    options.noCarrierText = GetParam().words;
    modem_sim_ = std::make_unique<modemsim::ModemSim>(options);
    ::setenv("LEDSIGN_COM1", modem_sim_->Start().c_str(), 1);
    WireFrontOnCom1(500);
    if (HasFatalFailure()) return;
    // Online as the dial-up window leaves it.
    port_.WriteText("ATDT5551234\r");
    ASSERT_TRUE(modem_sim_->WaitForMode(modemsim::ModemSim::Mode::Online, milliseconds(3000)));
    const auto end = steady_clock::now() + 1s;
    while (steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    link_->SetDialled(true);
  }
  void TearDown() override {
    SerialJobRig::TearDown();
    modem_sim_.reset();
  }
  std::unique_ptr<modemsim::ModemSim> modem_sim_;
};

TEST_P(LineLoss, TheJobFailsWithTheReasonAndNothingMoreGoesToTheModem) {
  const LossCase& c = GetParam();
  JobRequest r{0, c.signId, {}, {}, "", "", 0};
  r.sequence = {Msg("one.msg", "{T,A}"), Msg("two.msg", "{T,B}"), Msg("three.msg", "{T,C}")};
  const std::string before = modem_sim_->ReceivedBytes();
  ASSERT_TRUE(runner_->RequestJob(kJobSequence, r));
  ASSERT_TRUE(WaitForJob(20s));
  EXPECT_EQ(success_, c.success);
  const std::string sent = modem_sim_->ReceivedBytes().substr(before.size());
  if (c.success) {
    EXPECT_EQ(boxes_->Texts(), std::vector<std::string>{"Front: Sended completely !!"});
    EXPECT_TRUE(link_->LostReason().empty());
    return;
  }
  EXPECT_EQ(sent.size(), c.dropAfter) << "written to the modem after it left the call: "
                                      << signsim::Printable(sent.substr(std::min(sent.size(), c.dropAfter)));
  ASSERT_EQ(boxes_->Texts().size(), 1u);
  const std::string box = boxes_->Texts()[0];
  const std::string head = "Front: Sended fail !!\nrecord ";
  const std::string tail = ": the modem lost the line (NO CARRIER)";
  ASSERT_GT(box.size(), head.size() + tail.size());
  EXPECT_EQ(box.substr(0, head.size()), head);
  EXPECT_EQ(box.substr(box.size() - tail.size()), tail);
  const std::string record = box.substr(head.size(), box.size() - head.size() - tail.size());
  if (*c.expectedRecord != '\0') {
    const std::string expected(c.expectedRecord);
    EXPECT_EQ(record, expected.substr(0, expected.find(' ')) + " of " + files_.path() + "/" +
                          expected.substr(expected.rfind(' ') + 1));
  } else {
    EXPECT_TRUE(record == "2 of " + r.sequence[0] || record == "1 of " + r.sequence[1]) << record;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modem, LineLoss,
    ::testing::Values(
        // Without CRC checking, the loss right after the first message file.
        LossCase{"NO CARRIER", kWakeUpOnTheLine + kFileOneOnTheLine, "00", false, ""},
        LossCase{"no carrier", kWakeUpOnTheLine + kFileOneOnTheLine, "00", false, ""},
        LossCase{"No Carrier", kWakeUpOnTheLine + kFileOneOnTheLine, "00", false, ""},
        // With CRC checking the words come in place of the answer to "{T,A}":
        // no second attempt goes out.
        LossCase{"NO CARRIER", kWakeUpOnTheLine + 2 + kFileOneOnTheLine, "07", false, "2 of one.msg"},
        // A line that stays: the whole job, complete.
        LossCase{"NO CARRIER", 0, "00", true, ""},
        LossCase{"NO CARRIER", 0, "07", true, ""}));

}  // namespace
