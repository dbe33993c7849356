/*
 * A modal dialog with two tabs, one for the serial link and sign ID and one for the sign's size
 * and colour. Fill loads EditorSettings into the controls. OK first checks the sign ID and width
 * and closes only when both parse. TakeInto copies the controls back, keeping the old ID or width
 * when one does not parse. Each non-spontaneous show opens the first tab and can focus a field
 * chosen by FocusSelector. The hardware-clear button calls the HardwareClear callback when one is
 * set.
 */
#include "editor/Param.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/LinkSettingBoxes.h"
#include "common/LinkSettings.h"
#include "common/Util.h"
#include "editor/DialogRules.h"
#include "platform/ExceptionReport.h"
#include "platform/QtText.h"

namespace editor {

namespace {

// The label's mnemonic moves focus to the given control.
QLabel* Buddy(const char* text, QWidget* control) {
  auto* label = new QLabel(text);
  label->setBuddy(control);
  return label;
}

// "Height" [list] "Pixels" on one row.
QWidget* InPixels(QWidget* control) {
  auto* row = new QWidget;
  // Zero margins keep the control in line with the form's other fields.
  auto* box = new QHBoxLayout(row);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(control);
  box->addWidget(new QLabel("Pixels"));
  return row;
}

}  // namespace

TfrmParam::TfrmParam(QWidget* parent) : QDialog(parent) {
  setWindowTitle("System Parameters Setup");
  setModal(true);
  PageControl = new QTabWidget;

  auto* communication = new QWidget;
  auto* commForm = new QFormLayout(communication);
  edtSignID = new QLineEdit;
  cboPort = new QComboBox;
  cboSpeed = new QComboBox;
  cboTime = new QComboBox;
  settings::FillLinkSettingBoxes(cboPort, cboSpeed, cboTime);
  chkCRC = new QCheckBox("C&RC Check");
  commForm->addRow(Buddy("Sign &ID", edtSignID), edtSignID);
  commForm->addRow(Buddy("&Serial Port", cboPort), cboPort);
  commForm->addRow(Buddy("S&peed", cboSpeed), cboSpeed);
  commForm->addRow(Buddy("&Time Format", cboTime), cboTime);
  commForm->addRow(chkCRC);
  PageControl->addTab(communication, "Communication");

  auto* sign = new QWidget;
  auto* signForm = new QFormLayout(sign);
  spdHW_CLEAR = new QPushButton("HARDWARE CLEAR SIGN");
  cboSIGN_H = new QComboBox;
  cboSIGN_H->addItems({"7", "8", "16"});
  edtSIGN_W = new QLineEdit;
  cboColorType = new QComboBox;
  cboColorType->addItems({"9 Colors", "Mono"});
  signForm->addRow(spdHW_CLEAR);
  signForm->addRow(Buddy("Height", cboSIGN_H), InPixels(cboSIGN_H));
  signForm->addRow(Buddy("Width", edtSIGN_W), InPixels(edtSIGN_W));
  signForm->addRow(Buddy("Color", cboColorType), cboColorType);
  PageControl->addTab(sign, "Sign");

  btnSave = new QPushButton("&OK");
  btnSave->setDefault(true);
  btnCancel = new QPushButton("&Cancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl);
  layout->addLayout(buttons);

  // Both handlers run inside platform::Guarded, which wraps the calls to btnSaveClick and
  // spdHW_CLEARClick.
  connect(btnSave, &QPushButton::clicked, this, [this] { platform::Guarded([this] { btnSaveClick(); }); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(spdHW_CLEAR, &QPushButton::clicked, this, [this] { platform::Guarded([this] { spdHW_CLEARClick(); }); });
}

void TfrmParam::Fill(const EditorSettings& s) {
  edtSignID->setText(QString::number(s.signId));
  cboPort->setCurrentIndex(s.portIndex);
  cboSpeed->setCurrentIndex(s.speedIndex);
  // Time formats above 1 are shown as index 1.
  cboTime->setCurrentIndex(s.timeFormat <= 1 ? s.timeFormat : 1);
  chkCRC->setChecked(s.crcCheck != 0);
  // The height list holds only 7, 8 and 16. For a height not in the list, the non-editable box
  // keeps its current item.
  cboSIGN_H->setCurrentText(QString::number(s.signHeight));
  edtSIGN_W->setText(QString::number(s.signWidth));
  cboColorType->setCurrentIndex(s.colorType);
}

void TfrmParam::TakeInto(EditorSettings& s) const {
  s.colorType = cboColorType->currentIndex();
  s.signHeight = cboSIGN_H->currentText().toInt();
  s.signWidth = ParseSignWidth(platform::FromQt(edtSIGN_W->text())).value_or(s.signWidth);
  // The parsed ID is narrowed to one byte.
  s.signId = static_cast<std::uint8_t>(ParseSignId(platform::FromQt(edtSignID->text())).value_or(s.signId));
  s.portIndex = cboPort->currentIndex();
  s.speedIndex = cboSpeed->currentIndex();
  s.timeFormat = static_cast<std::uint8_t>(cboTime->currentIndex());
  s.crcCheck = chkCRC->isChecked() ? 1 : 0;
}

void TfrmParam::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Show events from the window system are skipped, so restoring the window does not reset the tab
  // or the focus.
  if (!event->spontaneous()) FormActivate();
}

void TfrmParam::FormActivate() {
  PageControl->setCurrentIndex(0);
  QWidget* const targets[] = {edtSignID, cboPort, cboSpeed, cboTime};
  // Values 1 to 4 pick the ID, port, speed or time field. Any other value leaves focus where Qt
  // put it.
  if (FocusSelector >= 1 && FocusSelector <= 4) targets[FocusSelector - 1]->setFocus();
}

void TfrmParam::btnSaveClick() {
  // Every field is checked before any is taken, so a refusal changes nothing.
  if (!ParseSignId(platform::FromQt(edtSignID->text()))) {
    util::ShowWarning(kSignIdErrorText);
    // The tab that holds the bad field is opened before that field takes focus.
    PageControl->setCurrentIndex(0);
    edtSignID->setFocus();
    return;
  }
  if (!ParseSignWidth(platform::FromQt(edtSIGN_W->text()))) {
    util::ShowWarning(kSignWidthErrorText);
    PageControl->setCurrentIndex(1);
    edtSIGN_W->setFocus();
    return;
  }
  accept();
}

void TfrmParam::spdHW_CLEARClick() {
  // With no callback set, the button does nothing.
  if (HardwareClear) HardwareClear();
}

}  // namespace editor
