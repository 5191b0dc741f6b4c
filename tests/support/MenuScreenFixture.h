#pragma once
// The widget fixture with the game's application object (settings record and profile list in
// the test's data folder): menu screens are opened on the fixture's root context, clicked with
// the real input and read back from the screen stack.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/ErrorManager.h"
#include "engine/RuntimeClassManager.h"
#include "frontend/GameApplication.h"
#include "frontend/HstRecord.h"
#include "frontend/ProfileManager.h"
#include "game/ContextNetManager.h"
#include "support/WidgetFixture.h"

class MenuScreenFixture : public WidgetFixture {
protected:
  MenuScreenFixture() {
    // Game set-up screens start roles, whose remote calls need the class numbers.
    if (RuntimeClassManager::getInstance()->classArray.empty()) RuntimeClassManager::getInstance()->assignClassIDs();
    app = std::make_unique<GameApplication>();
  }
  ~MenuScreenFixture() override {
    ErrorManager::setThrowForTests(false);
    // Screens go before the application they read.
    for (Context* top = root->getTopContext(); top && top != screen; top = root->getTopContext()) {
      root->removeChild(top);
      if (top == app->activeNetManager) continue;
      delete top;
    }
    app.reset();
  }

  // Opens the screen on top and runs one frame (it is then the entered top context).
  template <class T>
  T* open(T* context) {
    root->addContext(context);
    frame();
    return context;
  }
  Context* top() { return root->getTopContext(); }
  template <class T>
  T* topAs() {
    Context* context = top();
    return context && context->getClass()->isDerivedFrom(&T::classRecord) ? static_cast<T*>(context) : nullptr;
  }
  // Points at the screen point and presses the left button there (held afterwards).
  void pressAt(float x, float y) {
    pointAt(x, y);
    mouseButton(true);
  }
  void clickAt(float x, float y) {
    pressAt(x, y);
    mouseButton(false);
  }
  ProfileManager& profiles() { return *app->profileManager; }
  HstRecord& settings() { return *app->hstRecord; }
  // Profiles of these names, the first one current.
  void makeProfiles(std::initializer_list<const char*> names) {
    for (const char* name : names) profiles().createProfile(name);
    profiles().currentProfile = 0;
  }
  std::string log() { return folder.logText(); }

  std::unique_ptr<GameApplication> app;
};
