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
  // Runs the start-up set-up unless it has begun before; the first activation
  // calls it, and so may a test whose window is never activated. It is
  // marked begun first, so a step that fails ends the set-up there.
  void StartUp();
  // Whether the set-up is running now.
  bool StartingUp() const { return state_ == State::Running; }
  // Whether the set-up ran to its end: nothing raised and nothing stopped it.
  bool StartedUp() const { return state_ == State::Done; }

 protected:
  // What the program's start-up does.
  virtual void FormActivate() = 0;
  // For a set-up that cannot go on: it ends unfinished, and the window
  // closes once the activation is done, so no event of the set-up runs on a
  // closed window. The set-up returns right after.
  void StopStartUp();
  bool event(QEvent* event) override;

 private:
  enum class State { NotBegun, Running, Done, Unfinished };
  State state_ = State::NotBegun;
};

}  // namespace platform
