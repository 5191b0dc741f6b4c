#pragma once
// A client-only block: on a client it clears the active role's bExecutesOnServer for its
// lifetime, so client-callable calls made inside go to the server even while the client
// executes a received call. Code in the block works only when !isServer.
class ClientScope {
public:
  ClientScope();
  ~ClientScope();
  ClientScope(const ClientScope&) = delete;
  ClientScope& operator=(const ClientScope&) = delete;

  bool savedExecutesOnServer = false;
  bool isServer = true;
};
