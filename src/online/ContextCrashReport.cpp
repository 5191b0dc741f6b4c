#include "online/ContextCrashReport.h"

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/DiskFile.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "frontend/GameApplication.h"
#include "frontend/Global.h"
#include "frontend/GuiHelpers.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemButton.h"
#include "frontend/ScreenHelpers.h"
#include "language/TextKeys.h"
#include "online/ContextNetTest.h"
#include "online/CrashFiles.h"
#include "online/HttpUpload.h"

namespace {
struct CrashFile {
  const char* partName;
  std::string (*path)();
  bool bTail;  // a longer file sends its end; else a longer file is not sent
};
// In the order they are sent and deleted.
const CrashFile kCrashFiles[] = {
    {"crashLog", getCrashLogPath, true},
    {"crashScreenshot", getCrashScreenshotPath, false},
    {"crashNetTraffic", getCrashNetTrafficPath, false},
};
}  // namespace

QOV_IMPLEMENT_HASHED_CLASS(ContextCrashReport, ContextUploadScreen);

ContextCrashReport::ContextCrashReport()
    : ContextUploadScreen(TextId::ERRORREPORTTITLE,
                          {TextId::ERRORREPORTINTRO1, TextId::ERRORREPORTINTRO2, TextId::ERRORREPORTINTRO3}) {
  if (isWizardDone()) return;
  addText(EMPTY_LINE);
  addText(TextId::ERRORREPORTWIZARD1);
  addText(TextId::ERRORREPORTWIZARD2);
  wizardButton = new MenuItemButton(0.0f, float(50 - gui::screenHeight() / 2), 0.0f,
                                    screens::text(TextId::NETWORKWIZARDDOTS), "");
  appendChild(wizardButton);
}

ContextCrashReport::~ContextCrashReport() {
  uploader.reset();
  if (!isWizardDone()) return;
  for (const CrashFile& file : kCrashFiles) std::remove(toDiskPath(file.path()).c_str());
}

// The settings record's flag while the record is there; once a close has saved and let go of
// the records, the flag as it was last read.
bool ContextCrashReport::isWizardDone() {
  if (application && application->hstRecord) bWizardDoneSeen = application->hstRecord->bNetWizardDone != 0;
  return bWizardDoneSeen;
}

void ContextCrashReport::onEnter(bool bFirstTime) {
  ContextUploadScreen::onEnter(bFirstTime);
  // Once the report is on its way, Next follows the request instead.
  if (uploader) return;
  const bool bWizardDone = isWizardDone();
  nextButton->bDisabled = bWizardDone ? 0 : 1;
  if (wizardButton) wizardButton->bDisabled = bWizardDone ? 1 : 0;
}

void ContextCrashReport::tickButtons() {
  if (wizardButton && wizardButton->wasClicked()) screens::open(this, new ContextNetTest);
  tickNextButton();
}

void ContextCrashReport::startUpload() {
  nextButton->bDisabled = 1;
  createUploader("/qz5/crashreport.php");
  addGameParts();
  totalBytes = 0;
  for (const CrashFile& file : kCrashFiles) {
    const std::string path = file.path();
    std::vector<uint8_t> bytes;
    int64_t length = 0;
    if (DiskFile::kindOf(path, &length) != DiskFile::REGULAR) continue;
    if (!file.bTail && uint64_t(length) > MAX_PART_BYTES) continue;
    if (!readDiskFile(path, bytes, MAX_PART_BYTES)) continue;
    uploader->addPart(file.partName, partFileName(path), bytes.data(), uint32_t(bytes.size()));
    totalBytes += bytes.size();
  }
  const int shownTotal = totalBytes > uint64_t(INT_MAX) ? INT_MAX : int(totalBytes);
  addLine(screens::textWith(TextId::ERRORREPORTUPLOADING, formatThousands(shownTotal)));
  addText(TextId::ERRORREPORTPLEASEWAIT);
  uploader->start();
}
