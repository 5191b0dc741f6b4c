#pragma once
// Sends the whole settings and high-score record (856 bytes as held in memory) to
// "/qz5/highscoreupload.php" as the part "HSTfile" and shows the server's reply.
#include "online/ContextUploadScreen.h"

class ContextHighscoreUpload : public ContextUploadScreen {
  QOV_DECLARE_CLASS(ContextHighscoreUpload)
public:
  ContextHighscoreUpload();
  ~ContextHighscoreUpload() override;

protected:
  void startUpload() override;
};
