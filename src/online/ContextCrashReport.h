#pragma once
// The offer to send the crash files that the last run left behind (log, screenshot, network
// recording) to "/qz5/crashreport.php". Sending needs the network wizard to have been completed;
// until then Next is disabled and a button opens the wizard. Closing the screen deletes the
// crash files once the wizard has been completed, whatever happened to the report.
#include <cstdint>

#include "online/ContextUploadScreen.h"

class ContextCrashReport : public ContextUploadScreen {
  QOV_DECLARE_CLASS(ContextCrashReport)
public:
  ContextCrashReport();
  ~ContextCrashReport() override;

  // Next usable exactly when the wizard has been completed, the wizard button the other way.
  void onEnter(bool bFirstTime) override;

  // Present only when the wizard had not been completed when the screen was built.
  MenuItemButton* wizardButton = nullptr;

  // The sizes of the crash files sent by the last startUpload.
  uint64_t totalBytes = 0;

protected:
  void startUpload() override;
  void tickButtons() override;

private:
  bool isWizardDone();

  bool bWizardDoneSeen = false;
};
