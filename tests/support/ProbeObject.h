#pragma once
// A QovBase for tests: logs its ticks, renders, event handler calls and deletion into a
// shared log as "<what> <name>", and answers handlers and hit tests as configured.
#include <string>
#include <vector>

#include "engine/ObjectEvent.h"
#include "engine/QovBase.h"

class ProbeObject : public QovBase {
public:
  ProbeObject(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
  ~ProbeObject() override { note("delete"); }

  void tick(double time, double dt) override {
    note("tick");
    QovBase::tick(time, dt);
    if (bDieInTick) bDead = 1;
  }
  void render() override {
    note("render");
    QovBase::render();
  }
  bool isUnderPointer() override { return bUnderPointer; }
  bool onEventDown(ObjectEvent* event) override {
    note("down");
    return bHandleDown || QovBase::onEventDown(event);
  }
  bool onEvent(ObjectEvent* event) override {
    note("event");
    received.push_back(*event);
    return bHandle || QovBase::onEvent(event);
  }
  bool onEventUp(ObjectEvent* event) override {
    note("up");
    return bHandleUp || QovBase::onEventUp(event);
  }
  void onStateChanged() override { note("state"); }

  void note(const char* what) {
    if (log) log->push_back(std::string(what) + " " + name);
  }

  std::vector<std::string>* log;
  std::string name;
  std::vector<ObjectEvent> received;
  bool bDieInTick = false;
  bool bUnderPointer = false;
  bool bHandleDown = false;
  bool bHandle = false;
  bool bHandleUp = false;
};
