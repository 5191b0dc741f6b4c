#pragma once
#include <string>

#include "Manifest.h"

// Every texture and font page of the manifest on one PNG, each on a checkerboard tile with its
// name and frame outlines. False when the PNG could not be written.
bool writeContactSheet(const Manifest& manifest, const std::string& pngPath);
