// Paste through the control while another program holds the X11 clipboard: a program of the
// test's own copies a picture, then is stopped (as a program held in a debugger or a suspended
// job is) and resumed.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QTest>
#include <string>

#include "activex/member_client.h"
#include "control/engine/raster/ticbitmap.h"

namespace {

using velmora_test::MemberCall;
using velmora_test::MemberClient;
using velmora_test::TCallValue;
using velmora_test::TestImageBox;

// The one-letter state the kernel shows for a process ('T' when stopped).
char ProcessState(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return '?';
  const QByteArray line = stat.readAll();
  const qsizetype after_name = line.lastIndexOf(')');
  return after_name >= 0 && after_name + 2 < line.size() ? line[after_name + 2] : '?';
}

// What this program copied it answers for itself, on the event loop a paste runs on. (First in
// the file: a copy made after another program's is refused by the X server when this program's
// latest event is older than that copy.)
TEST(OwnClipboard, ACopyOfThisProgramIsPasted) {
  TestImageBox box;
  MemberClient control{box};
  control.Call("NewImage", {int64_t{4}, int64_t{9}});
  control.Call("Copy");
  TestImageBox other_box;
  MemberClient other{other_box};
  other.Call("Paste");
  EXPECT_EQ(std::get<int64_t>(other.Get("ImageWidth")), 4);
  EXPECT_EQ(std::get<int64_t>(other.Get("ImageHeight")), 9);
}

class ForeignClipboard : public testing::Test {
 protected:
  void SetUp() override {
    owner_.start(QStringLiteral(CLIPBOARD_OWNER), {});
    ASSERT_TRUE(owner_.waitForReadyRead(60000)) << "the owner did not start";
    ASSERT_EQ(owner_.readLine().trimmed(), "ready");
  }
  void TearDown() override {
    if (owner_.processId() > 0) ::kill(static_cast<pid_t>(owner_.processId()), SIGCONT);
    owner_.kill();
    owner_.waitForFinished();
  }
  // Stops or resumes the owner and waits until the kernel shows it so.
  void Stop(bool stop) {
    ASSERT_EQ(::kill(static_cast<pid_t>(owner_.processId()), stop ? SIGSTOP : SIGCONT), 0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (ProcessState(owner_.processId()) == 'T') == stop; }, 30000))
        << "the owner's state is " << ProcessState(owner_.processId());
  }
  int64_t Number(const char* name) { return std::get<int64_t>(control_.Get(name)); }

  QProcess owner_;
  TestImageBox box_;
  MemberClient control_{box_};
};

TEST_F(ForeignClipboard, AStoppedOwnerFailsThePasteByNameAndKeepsTheImage) {
  control_.Call("NewImage", {int64_t{3}, int64_t{2}});
  ASSERT_NO_FATAL_FAILURE(Stop(true));
  MemberCall call;
  const pictavo::MemberOutcome outcome = control_.Try("Paste", pictavo::Accessor::Call, call);
  EXPECT_NE(outcome.hresult, pictavo::kSOk) << "a paste that got nothing is no success";
  EXPECT_TRUE(
      outcome.message.starts_with("The clipboard cannot be read: the program holding it "
                                  "did not answer"))
      << outcome.message;
  EXPECT_EQ(Number("ImageWidth"), 3);
  EXPECT_EQ(Number("ImageHeight"), 2);

  // Once it answers again, the same paste takes its picture.
  ASSERT_NO_FATAL_FAILURE(Stop(false));
  control_.Call("Paste");
  EXPECT_EQ(Number("ImageWidth"), 7);
  EXPECT_EQ(Number("ImageHeight"), 5);
  EXPECT_EQ(box_.View().CurrentImage()->PixelColor(6, 4), plat::RGB(10, 200, 30));
}

}  // namespace
