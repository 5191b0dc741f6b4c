#pragma once
// Base of the application object: the resource holder, the root context and the start-up steps.
// Not done yet: the profiles and settings record, the data archive and the Loader
// (initPreLoader creates an empty root context), and the post-loader screens.
#include <string>

#include "engine/QovBase.h"

class ContextManager;

class Global {
public:
  Global();
  virtual ~Global();
  Global(const Global&) = delete;
  Global& operator=(const Global&) = delete;

  // Class numbering (fatal on duplicate class names), the class list on the console, the
  // root context.
  void initPreLoader();
  void registerResource(QovBase* resource, const std::string& name);

  QovBase resourceHolder;
  ContextManager* contextManager = nullptr;
};
