/*
 * Anchors the virtual destructor, so deleting through the interface reaches the derived stream.
 */
#include "engine/DataSource.h"

DataSource::~DataSource() = default;
