#pragma once
// The main window of each program: its start-up set-up runs once, at the
// first activation. A later activation (back from a modal dialog or a box)
// runs nothing. What the set-up raises is shown in a box, as the
// application's default handler would.
#include <QMainWindow>

namespace platform {

class StartUpWindow : public QMainWindow {
  Q_OBJECT
 public:
  using QMainWindow::QMainWindow;
  // The window's start-up set-up; it begins with BeginStartUp().
  virtual void FormActivate() = 0;
  // Whether the start-up set-up has run.
  virtual bool StartedUp() const { return startedUp_; }

 protected:
  // False when the set-up has begun before. Marks it begun first, so a step
  // that fails ends the set-up there and no activation runs it again.
  bool BeginStartUp();
  bool event(QEvent* event) override;

 private:
  bool startedUp_ = false;
};

}  // namespace platform
