#pragma once
// Sends the current player's career to "/qz5/careerupload.php": the part "PROfile" carries a
// signed 260-byte career record, the part "PROdiskfile" the profile list file as stored on disk
// right after saving it.
//
// Career record, little-endian, built from zeros:
//     0  16  MD5Digest keyed with MD5_RECORD_SALT over all 260 bytes while these 16 are zero
//    16  88  settings record bytes 0-87 (game name, version, reserved, country code + 2 bytes)
//   104  16  the profile's name          120  4  the profile's id
//   124   4  career counter 0 (score)    128  4  counter 1 (score billions)
//   132   4  play time in whole seconds (truncated toward zero)
//   136  72  counters 2 to 19            208 52  the 13 medal counters, in medal order
#include <array>
#include <cstdint>

#include "online/ContextUploadScreen.h"

class ProfileData;

class ContextCareerUpload : public ContextUploadScreen {
  QOV_DECLARE_CLASS(ContextCareerUpload)
public:
  static constexpr int RECORD_SIZE = 260;
  using CareerRecord = std::array<uint8_t, RECORD_SIZE>;

  ContextCareerUpload();
  ~ContextCareerUpload() override;

  static CareerRecord buildCareerRecord(const HstRecord& settings, const ProfileData& profile);

protected:
  void startUpload() override;

private:
  // Ends a start that cannot send: nothing is sent; the text of id what with the profile file's
  // name ("Could not save QZ5.pro") and "Failed." are shown.
  void stop(int what);
};
