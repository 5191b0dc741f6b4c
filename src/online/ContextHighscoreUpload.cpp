/*
 * Uploads the settings record as a single part: createUploader has to come first, because the part
 * is added to the uploader it makes, and start follows once the part is in.
 */
#include "online/ContextHighscoreUpload.h"

#include <vector>

#include "frontend/HstRecord.h"
#include "frontend/MenuItemButton.h"
#include "language/TextKeys.h"
#include "online/HttpUpload.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextHighscoreUpload, ContextUploadScreen);

ContextHighscoreUpload::ContextHighscoreUpload()
    : ContextUploadScreen(TextId::UPLOADSCORES, {TextId::UPLOADTEXT1, TextId::UPLOADTEXT2, TextId::UPLOADTEXT3}) {}

ContextHighscoreUpload::~ContextHighscoreUpload() = default;

void ContextHighscoreUpload::startUpload() {
  nextButton->bDisabled = 1;
  addText(TextId::STARTINGDOTS);
  createUploader("/qz5/highscoreupload.php");
  // The complete image is sent here, whereas the career record takes only its first 88 bytes.
  const std::vector<uint8_t> record = settings().toBytes();
  uploader->addPart("HSTfile", HstRecord::getFileName(), record.data(), uint32_t(record.size()));
  uploader->start();
}
