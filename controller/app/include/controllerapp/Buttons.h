#pragma once
// The buttons of the main window and its pages: named as the handlers refer
// to them, with their captions.
#include <QString>

class QPushButton;
class QToolButton;
class QWidget;

namespace ctlapp {

// A speed button: a tool button that shows its caption.
QToolButton* SpeedButton(QWidget* owner, const QString& name, const char* caption);
QPushButton* PushButton(QWidget* owner, const QString& name, const char* caption);

}  // namespace ctlapp
