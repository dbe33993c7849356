/*
 * The system parameter dialog and the plain-value steps around it. FieldsOf turns the settings and
 * sign table into ParamFields, and Load puts them into the widgets and keeps a copy of the table.
 * Each time the dialog is shown, FormActivate writes that copy into the grid. On Ok, Fields reads
 * the widgets back, CheckParamFields judges them, and the dialog closes only when they pass.
 * ParameterSetup runs the dialog and then copies the accepted fields into the settings, refills
 * the sign list, saves, and sets up the serial port.
 */
#include "controller/Param.h"

#include <cstdio>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/LinkSettingBoxes.h"
#include "common/Util.h"
#include "platform/QtText.h"

namespace controller {

// Any nonzero link kind counts as TCP and shows as combo index 1, so a file value of 5 becomes 1
// once Ok is pressed.
ParamFields FieldsOf(const TSettings& settings, const SignTable& table) {
  ParamFields f;
  f.linkKind = settings.IsTcp() ? 1 : 0;
  f.timeFormat = settings.timeFormat;
  f.crcCheck = settings.crcCheck != 0;
  f.crcWaitText = std::to_string(settings.crcWaitMs);
  f.portIndex = settings.portIndex;
  f.speedIndex = settings.speedIndex;
  f.rows = table;
  return f;
}

// Only the CRC wait text is checked, since every other field comes from a combo box or a check
// box; "700000" is refused because it is above kMaxCrcWaitMs (600000).
std::optional<std::string> CheckParamFields(const ParamFields& f) {
  int wait = 0;
  if (!ParseSetting(f.crcWaitText, 0, kMaxCrcWaitMs, wait)) {
    return "Waiting time for CRC echo error!";
  }
  return std::nullopt;
}

// Every cell is trimmed of blanks on its way back into the table.
void TakeParamFields(const ParamFields& f, TSettings& settings, SignTable& table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i].name = util::TrimBlanks(f.rows[i].name);
    table[i].ip = util::TrimBlanks(f.rows[i].ip);
    table[i].tel = util::TrimBlanks(f.rows[i].tel);
  }
  // A combo index of 0 or 1 becomes the link kind and time format unchanged.
  settings.linkKind = static_cast<std::uint8_t>(f.linkKind);
  settings.timeFormat = static_cast<std::uint8_t>(f.timeFormat);
  settings.crcCheck = f.crcCheck ? 1 : 0;
  // When the text does not parse, the old wait is kept; btnSaveClick has normally refused such
  // text already.
  int wait = settings.crcWaitMs;
  if (ParseSetting(f.crcWaitText, 0, kMaxCrcWaitMs, wait)) settings.crcWaitMs = wait;
  settings.portIndex = f.portIndex;
  settings.speedIndex = f.speedIndex;
}

TfrmParam::TfrmParam(QWidget* parent) : QDialog(parent) {
  setWindowTitle("System Parameters Setup");
  setModal(true);
  pages = new QTabWidget(this);

  auto* comm = new QWidget;
  auto* commForm = new QFormLayout(comm);
  cboIsTCP = new QComboBox;
  cboIsTCP->addItems({"RS 232", "TCP / IP"});
  commForm->addRow("Kind:", cboIsTCP);
  cboTime = new QComboBox;
  commForm->addRow("&Time Format", cboTime);
  chkCRC = new QCheckBox("&CRC Check");
  commForm->addRow(chkCRC);
  auto* waitRow = new QHBoxLayout;
  edtCRCWaitMSec = new QLineEdit;
  waitRow->addWidget(edtCRCWaitMSec);
  waitRow->addWidget(new QLabel("(MSec.)"));
  commForm->addRow("Waiting time for CRC echo:", waitRow);
  pages->addTab(comm, "Communication");

  auto* rs232 = new QWidget;
  auto* rsForm = new QFormLayout(rs232);
  cboPort = new QComboBox;
  rsForm->addRow("&Serial Port", cboPort);
  cboSpeed = new QComboBox;
  rsForm->addRow("S&peed", cboSpeed);
  // This fills the port, speed and time combo boxes, so the indices Load sets later land on
  // existing items.
  settings::FillLinkSettingBoxes(cboPort, cboSpeed, cboTime);
  pages->addTab(rs232, "RS232");

  tblIP = new QTableWidget(kSignEntries, 3);
  tblIP->setHorizontalHeaderLabels({"Name", "IP Address", "Tel. Number"});
  QStringList numbers;
  // The row headers run "01" to "50".
  for (int r = 1; r <= kSignEntries; ++r) numbers << QString::asprintf("%.2d", r);
  tblIP->setVerticalHeaderLabels(numbers);
  tblIP->horizontalHeader()->setStretchLastSection(true);
  pages->addTab(tblIP, "Sign Table");

  btnSave = new QPushButton("&Ok");
  btnSave->setDefault(true);
  btnCancel = new QPushButton("&Cancel");
  connect(btnSave, &QPushButton::clicked, this, &TfrmParam::btnSaveClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages);
  layout->addLayout(buttons);
}

// The grid is not filled here; table_ is written into it by FormActivate when the dialog is shown.
void TfrmParam::Load(const TSettings& settings, const SignTable& table) {
  ParamFields f = FieldsOf(settings, table);
  cboIsTCP->setCurrentIndex(f.linkKind);
  chkCRC->setChecked(f.crcCheck);
  edtCRCWaitMSec->setText(platform::ToQt(f.crcWaitText));
  cboPort->setCurrentIndex(f.portIndex);
  cboSpeed->setCurrentIndex(f.speedIndex);
  cboTime->setCurrentIndex(f.timeFormat);
  table_ = table;
}

void TfrmParam::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

// Each showing rebuilds all 50 rows from table_, so edits left from a cancelled showing are
// replaced; the dialog opens on the Sign Table page.
void TfrmParam::FormActivate() {
  pages->setCurrentWidget(tblIP);
  for (int r = 0; r < kSignEntries; ++r) {
    const TSignRecord& e = table_[static_cast<std::size_t>(r)];
    tblIP->setItem(r, 0, new QTableWidgetItem(platform::ToQt(util::TrimBlanks(e.name))));
    tblIP->setItem(r, 1, new QTableWidgetItem(platform::ToQt(util::TrimBlanks(e.ip))));
    tblIP->setItem(r, 2, new QTableWidgetItem(platform::ToQt(util::TrimBlanks(e.tel))));
  }
  tblIP->setCurrentCell(0, 0);
  tblIP->setFocus();
}

ParamFields TfrmParam::Fields() const {
  ParamFields f;
  f.linkKind = cboIsTCP->currentIndex();
  f.timeFormat = cboTime->currentIndex();
  f.crcCheck = chkCRC->isChecked();
  f.crcWaitText = platform::FromQt(edtCRCWaitMSec->text());
  f.portIndex = cboPort->currentIndex();
  f.speedIndex = cboSpeed->currentIndex();
  for (int r = 0; r < kSignEntries; ++r) {
    const TSignRecord& shown = table_[static_cast<std::size_t>(r)];
    // A cell the user left alone keeps the bytes it was read with, so a
    // Latin-1 name from an old file goes back to it unchanged.
    auto cell = [&](int c, const std::string& original) {
      const QTableWidgetItem* item = tblIP->item(r, c);
      // A row with no item gives an empty string.
      return item ? platform::FromQt(item->text(), util::TrimBlanks(original)) : std::string();
    };
    f.rows[static_cast<std::size_t>(r)] = {cell(0, shown.name), cell(1, shown.ip), cell(2, shown.tel)};
  }
  return f;
}

// On a refusal the dialog stays open, shows the Communication page and puts focus on the wait box;
// otherwise the checked fields are kept and the dialog is accepted.
void TfrmParam::btnSaveClick() {
  ParamFields f = Fields();
  if (auto refusal = CheckParamFields(f)) {
    util::ShowWarning(*refusal);
    pages->setCurrentIndex(0);
    edtCRCWaitMSec->setFocus();
    return;
  }
  accepted_ = f;
  accept();
}

// Gives false on Cancel, leaving settings and table untouched. After Ok it gives true even when
// the save or the serial setup fails, because those report their own failures. The serial port is
// set up only for RS-232 and only when one is given.
bool ParameterSetup(TfrmParam& dialog, TSettings& settings, SignTable& table, const std::string& programDir,
                    platform::ProfileKeysRead& read, QComboBox* signs, SerialSetup* serial) {
  dialog.Load(settings, table);
  if (dialog.exec() != QDialog::Accepted) return false;
  TakeParamFields(dialog.Accepted(), settings, table);
  if (signs) FillSignCombo(*signs, table);
  SaveSettings(programDir, settings, table, read);
  if (!settings.IsTcp() && serial) ApplySerialSettings(*serial, settings);
  return true;
}

}  // namespace controller
