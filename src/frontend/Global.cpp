#include "frontend/Global.h"

#include "engine/Console.h"
#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "engine/RuntimeClass.h"
#include "engine/RuntimeClassManager.h"
#include "frontend/ContextManager.h"
#include "graphics/ResourceManager.h"

Global::Global() = default;

Global::~Global() = default;

void Global::initPreLoader() {
  RuntimeClassManager* m = RuntimeClassManager::getInstance();
  m->assignClassIDs();
  QOV_ASSERT(!m->bBadClasses);
  if (!qov->bDebugLocked && qov->console)
    for (RuntimeClass* c : m->classArray)
      qov->console->print("%d (%08x): %s", c->classID, c->hash, c->name.c_str());
  contextManager = new ContextManager;
}

void Global::registerResource(QovBase* resource, const std::string& name) {
  resourceHolder.appendChild(resource);
  qov->resourceManager->addResource(name, resource);
}
