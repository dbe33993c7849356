/*
 * The sending window is built in code. Send stores its job in pending_ and runs exec(). showEvent
 * calls FormActivate, which starts the send thread. When the thread ends, its handler starts the
 * single-shot timer, and the timer accepts the dialog. Every way of closing passes through done(),
 * which asks a running thread to stop. After exec() returns, Send waits for the thread, reads its
 * result or reason and frees it, so the next Send starts from no thread.
 */
#include "sender/SendingWindow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "platform/ScreenCentre.h"
#include "platform/QtText.h"

namespace sender {
namespace {

// Where `window` may go near `wanted` with all of it on its screen.
QPoint KeptOnScreen(const QWidget& window, QPoint wanted) {
  // A window not yet on a screen is measured against the primary screen; with no screen at all the
  // wanted point is returned unchanged.
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return wanted;
  const QRect area = screen->availableGeometry();
  const QSize size = window.frameGeometry().size();
  // The upper bound is the last position that keeps the frame inside: for an area from 0 to 1919
  // and a 420-wide frame it is 1920 - 420 = 1500. std::max keeps it at least the lower bound when
  // the frame is larger than the area, as std::clamp needs, and such a window sits at the area's
  // left or top edge.
  return {std::clamp(wanted.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())),
          std::clamp(wanted.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()))};
}

}  // namespace

TfrmSending::TfrmSending(const SendingWindowLayout& layout, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Sending Message File to Sign...");
  // No frame from the window manager: its title bar would bring its buttons.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setModal(true);
  setObjectName("frmSending");
  setStyleSheet("#frmSending { border: 1px solid palette(dark); }"
                "#lblCaption { background: palette(highlight); color: palette(highlighted-text);"
                " font-weight: bold; padding: 3px 6px; }");
  // The bar shows the window's own title, so the two never differ.
  lblCaption = new QLabel(windowTitle());
  lblCaption->setObjectName("lblCaption");
  lblCaption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The caption's mouse events come to eventFilter, which turns a left-button drag into a move of
  // the whole window.
  lblCaption->installEventFilter(this);
  lblMsgFN = new QLabel;
  lblStatus = new QLabel;
  lblStatus->setAlignment(Qt::AlignCenter);
  ProgressBar = new QProgressBar;
  ProgressBar->setRange(0, 100);
  btnCancel = new QPushButton(layout.cancelCaption);
  // Cancel only closes the dialog; done() then asks the thread to stop, and Send waits for it to
  // end.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  tmrTimer.setInterval(100);
  // One timeout per thread end, so the dialog is accepted once.
  tmrTimer.setSingleShot(true);
  connect(&tmrTimer, &QTimer::timeout, this, &TfrmSending::tmrTimerTimer);
  auto* outer = new QVBoxLayout(this);
  // The 1-pixel margins leave room for the stylesheet's 1px border around the window.
  outer->setContentsMargins(1, 1, 1, 1);
  outer->setSpacing(0);
  outer->addWidget(lblCaption);
  auto* box = new QVBoxLayout;
  // What a dialog's own layout would have: the style's margins and spacing
  // (a nested layout would take the title bar's spacing of 0).
  const QStyle* look = style();
  box->setContentsMargins(look->pixelMetric(QStyle::PM_LayoutLeftMargin), look->pixelMetric(QStyle::PM_LayoutTopMargin),
                          look->pixelMetric(QStyle::PM_LayoutRightMargin),
                          look->pixelMetric(QStyle::PM_LayoutBottomMargin));
  box->setSpacing(look->pixelMetric(QStyle::PM_LayoutVerticalSpacing));
  outer->addLayout(box);
  box->addWidget(lblMsgFN);
  // A hidden label takes no space in the layout, so the editor's window has no empty row.
  lblMsgFN->setVisible(layout.showPath);
  box->addWidget(lblStatus);
  box->addWidget(ProgressBar);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addStretch();
  box->addLayout(buttons);
  // A compact box of its own size (with its title bar), not the platform's default window size.
  resize(420, sizeHint().height());
  // Uses the native window's system move. It returns false while the window has no native handle.
  startSystemMove = [this] {
    QWindow* handle = windowHandle();
    return handle != nullptr && handle->startSystemMove();
  };
}

// A thread still running is stopped and waited for before the window it reports to goes away.
TfrmSending::~TfrmSending() {
  if (thread_) {
    thread_->Terminate();
    thread_->WaitFor();
  }
}

bool TfrmSending::Send(const cmdfile::CheckedFile& file, const SendOptions& options, Link& link, ReplyBuffer& reply) {
  const std::string& path = file.path;
  pending_ = std::make_unique<Pending>(Pending{file, options, &link, &reply});
  failureReason_.clear();
  // A new generation makes an end handler left over from an earlier send's thread do nothing.
  ++generation_;
  tmrTimer.stop();
  exec();
  // With the job gone, a later showing of the window outside Send starts no thread.
  pending_.reset();
  tmrTimer.stop();
  // No thread means the dialog closed before its showing started one.
  if (!thread_) {
    failureReason_ = "the send of " + path + " did not start";
    return false;
  }
  // Closed by Cancel (or otherwise) before the thread ended: stop it. Either
  // way the send is over only when its thread has ended.
  const bool endedByItself = thread_->Finished();
  if (!endedByItself) thread_->Terminate();
  thread_->WaitFor();
  // A thread that had to be stopped counts as failed whatever its Result says.
  bool result = endedByItself && thread_->Result();
  if (!result) failureReason_ = endedByItself ? thread_->FailureReason() : "the send of " + path + " was cancelled";
  // Freeing the thread lets the next Send's FormActivate start a new one.
  thread_.reset();
  return result;
}

bool TfrmSending::eventFilter(QObject* watched, QEvent* event) {
  if (watched != lblCaption) return QDialog::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Other buttons get the default handling.
      if (mouse->button() != Qt::LeftButton) break;
      // The desktop moves it as any other window, and keeps it where it may
      // be; move() would be ignored under Wayland.
      if (startSystemMove && startSystemMove()) return true;
      dragging_ = true;
      // The offset keeps the grabbed point under the cursor: grabbed at (500,300) with the frame
      // at (400,280), the offset is (100,20).
      dragOffset_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
      return true;
    }
    case QEvent::MouseMove:
      if (!dragging_) break;
      move(KeptOnScreen(*this, static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - dragOffset_));
      return true;
    case QEvent::MouseButtonRelease:
      // The release ends a drag the window follows itself; the event still goes on to the default
      // handling.
      dragging_ = false;
      break;
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmSending::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only a show that the program asks for centres the window; a spontaneous one, from outside the
  // program, leaves it where it was.
  if (!event->spontaneous()) platform::CentreOnScreen(*this);
  FormActivate();
}

void TfrmSending::FormActivate() {
  // Returns when Send is not waiting or the thread already runs, so a second showing within one
  // exec() starts no second send.
  if (!pending_ || thread_) return;
  lblMsgFN->setText(platform::ToQt(pending_->file.path));
  lblStatus->clear();
  ProgressBar->setValue(0);
  thread_ = std::make_unique<TSendThrd>(pending_->file, pending_->options, *pending_->link, *pending_->reply, this,
                                        this);
  // The callback carries this send's generation for ThreadDone to compare.
  int generation = generation_;
  thread_->Start([this, generation] { ThreadDone(generation); });
}

void TfrmSending::ThreadDone(int generation) {
  // Ignored for an earlier send's thread, or when the window is already closed (as after Cancel),
  // where Send deals with the thread itself.
  if (generation != generation_ || !isVisible()) return;
  tmrTimer.start();
}

void TfrmSending::tmrTimerTimer() {
  tmrTimer.stop();
  // The dialog's result code is not read; Send takes the outcome from the thread.
  accept();
}

void TfrmSending::done(int result) {
  // Asks for the stop before the dialog closes, whichever way it is closed.
  FormClose();
  QDialog::done(result);
}

void TfrmSending::FormClose() {
  // A finished thread is left alone, so Send can still read its result.
  if (thread_ && !thread_->Finished()) thread_->Terminate();
}

// QProgressBar ignores a value outside the 0..100 range set in the constructor.
void TfrmSending::ShowProgressBar(int percent) { ProgressBar->setValue(percent); }

void TfrmSending::ShowProgressText(const std::string& text) { lblStatus->setText(QString::fromStdString(text)); }

}  // namespace sender
